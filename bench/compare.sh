#!/bin/sh
# bench/compare.sh [BUILD_DIR] [BOOKMARKS ...]: qavex's whole-process import and export against the
# sqlite3 shell doing the same work on the same rows and indexes, runs paired (qavex, shell, qavex,
# shell, ...), medians and their ratio printed beside the goals; then the window's figures at each
# size from bench_main_window --lists (its own collection). Defaults: build, 100000 1000000.
# Needs the sqlite3 shell and GNU time (/usr/bin/time); RUNS (3) sets the pairs per figure.
# Beside a PostgreSQL server the PG* variables name (tests/support/with_postgres.sh bench/compare.sh),
# the import on the server is timed too, against psql's \copy into the same tables and indexes
# and against the same import on the file.
set -eu

build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
counts=${*:-100000 1000000}
runs=${RUNS:-3}
for tool in sqlite3 /usr/bin/time awk; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (apt-get install sqlite3 time gawk)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/q"
cp "$build/qavex" "$build/corvl.qrt" "$work/q/"
: >"$work/empty.txt"
"$work/q/qavex" --import "$work/empty.txt" >/dev/null
mv "$work/q/qavex.mdb" "$work/empty.mdb"

# One run: "seconds peak-MB" of the command, its output thrown away.
timed() {
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1 || true
    awk '{ printf "%s %.0f\n", $1, $2 / 1024 }' "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

qavex_import() { cp "$work/empty.mdb" "$work/q/qavex.mdb"; timed "$work/q/qavex" --import "$1"; }
shell_import() {
    cp "$work/empty.mdb" "$work/y.mdb"
    cat >"$work/import.sql" <<SQL
.separator "|" "\n"
create temp table t(n, a, c, r);
.import $1 t
begin;
insert into 网址(名称, 地址, 分类, 备注) select n, a, c, rtrim(r, char(13)) from t;
insert into 分类(分类名) select distinct c from t;
commit;
SQL
    timed sh -c "sqlite3 '$work/y.mdb' <'$work/import.sql'"
}
qavex_export() { rm -f "$work/out.txt"; timed "$work/q/qavex" --export "$work/out.txt"; }
html_export() { rm -f "$work/out.html"; timed "$work/q/qavex" --export "$work/out.html"; }
shell_export() {
    cat >"$work/export.sql" <<SQL
.mode list
.separator "|" "\r\n"
.output $work/out2.txt
select 名称, 地址, 分类, 备注 from 网址;
SQL
    timed sh -c "sqlite3 '$work/y.mdb' <'$work/export.sql'"
}
# A fifth of the lines into a collection that holds twice as many rows, against the same into an empty one.
populated_import() { cp "$work/held.mdb" "$work/q/qavex.mdb"; timed "$work/q/qavex" --import "$1"; }
empty_import() { cp "$work/empty.mdb" "$work/q/qavex.mdb"; timed "$work/q/qavex" --import "$1"; }
html_import() { cp "$work/empty.mdb" "$work/q/qavex.mdb"; timed "$work/q/qavex" --import "$work/out.html"; }

# Pairs of A and B; prints the medians of A and B (seconds), A's peak memory and the ratio.
paired() {
    name=$1 goal=$2 a=$3 b=$4 arg=$5
    : >"$work/a"; : >"$work/b"
    i=0
    while [ $i -lt "$runs" ]; do
        $a "$arg" >>"$work/a"
        $b "$arg" >>"$work/b"
        i=$((i + 1))
    done
    ta=$(cut -d' ' -f1 "$work/a" | median); tb=$(cut -d' ' -f1 "$work/b" | median)
    ma=$(cut -d' ' -f2 "$work/a" | median)
    printf '| %s | %s s, %s MB | %s s | %s | %s |\n' "$name" "$ta" "$ma" "$tb" \
        "$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.2f×", a / b }')" "$goal"
}

# The server: a new database for each run, its tables made by qavex itself.
server=0
if [ -n "${PGHOST:-}" ] && command -v psql >/dev/null && command -v createdb >/dev/null; then
    server=1
    createdb qavex_template
    mkdir "$work/s"
    printf '[数据库]\n位置=PostgreSQL 服务器\n主机=%s\n端口=%s\n数据库名=qavex_template\n用户名=%s\n' \
        "$PGHOST" "${PGPORT:-5432}" "$PGUSER" >"$work/s/qavex.ini"
    cp "$build/qavex" "$build/corvl.qrt" "$work/s/"
    "$work/s/qavex" --import "$work/empty.txt" >/dev/null
fi
databases=0
new_database() {
    databases=$((databases + 1))
    createdb -T qavex_template "qavex_$databases"
    sed -i "s/^数据库名=.*/数据库名=qavex_$databases/" "$work/s/qavex.ini"
}
server_import() { new_database; timed "$work/s/qavex" --import "$1"; }
psql_copy() {
    new_database
    sed 's/\r$//' "$1" | awk -F'|' '{ print $1 "\t" $2 "\t" $3 "\t" $4 }' >"$work/in.tsv"
    timed psql -q -d "qavex_$databases" -c "\\copy 网址(名称, 地址, 分类, 备注) from '$work/in.tsv'"
}

echo "| work | qavex | yardstick | ratio | goal |"
echo "|---|---|---|---|---|"
for n in $counts; do
    awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++)
        printf "网站名称第%d个|https://www.例子%d.中国/登录|分类%d号|备注%d\r\n", i, i, i % 50, i }' >"$work/in.txt"
    paired "\`--import\` of \"|\" text, $n (yardstick: sqlite3 shell)" "≤ 1.3×, ≤ 200 MB" qavex_import shell_import "$work/in.txt"
    paired "\`--export\` to \"|\" text, $n (yardstick: sqlite3 shell)" "≤ 1.5×, ≤ 200 MB" qavex_export shell_export "$work/in.txt"
    paired "\`--export\` to bookmark HTML, $n (yardstick: its \"|\" export)" "≤ 1.5×, ≤ 200 MB" html_export qavex_export "$work/in.txt"
    paired "\`--import\` of bookmark HTML, $n (yardstick: its \"|\" import)" "≤ 1.5×, ≤ 300 MB" html_import qavex_import "$work/in.txt"
    awk -v n="$n" 'BEGIN { for (i = 0; i < n / 5; i++)
        printf "新网站%d|https://新%d.例子.中国/|新分类%d|\r\n", i, i, i % 50 }' >"$work/part.txt"
    awk -v n="$n" 'BEGIN { for (i = 0; i < 2 * n / 5; i++)
        printf "旧网站%d|https://旧%d.例子.中国/|旧分类%d|\r\n", i, i, i % 50 }' >"$work/held.txt"
    cp "$work/empty.mdb" "$work/q/qavex.mdb"
    "$work/q/qavex" --import "$work/held.txt" >/dev/null
    mv "$work/q/qavex.mdb" "$work/held.mdb"
    paired "\`--import\` of $((n / 5)) lines into $((2 * n / 5)) rows (yardstick: the same into none)" "≤ 1.3×" populated_import empty_import "$work/part.txt"
    if [ "$server" = 1 ] && [ "$n" -le 100000 ]; then
        paired "\`--import\` on the server, $n (yardstick: psql's COPY, same tables and indexes)" "—" server_import psql_copy "$work/in.txt"
        paired "\`--import\` on the server, $n (yardstick: the same on the file)" "≤ 2×" server_import qavex_import "$work/in.txt"
    fi
done
for n in $counts; do
    QT_QPA_PLATFORM=offscreen "$build/bench/bench_main_window" "$n" --lists 2>/dev/null | grep '^| ' || true
done
