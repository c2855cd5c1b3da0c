// MainWindow: colours, fonts and size of the two lists, as saved and as the appearance dialog edits them.
#include "MainWindow.h"

#include "BookmarkListView.h"
#include "Placement.h"

#include "AppearanceDialog.h"
#include "BookmarkListModel.h"
#include "ColorValue.h"
#include "ProgramGlobals.h"
#include "SettingsKeys.h"
#include "TextNumber.h"

#include <QListWidget>

namespace {

// Changes and reports the look of the address list and the category list. The getters read the
// widgets' own palettes and fonts, so they tell what is on show now, not what was saved; the text
// colour and its background also pass through the bookmark view. ApplySavedAppearance sends the
// stored values through the same public-style setters that serve later edits, and nothing here
// writes to the settings.
constexpr int LargestFontSize = 200;

void SetPaletteColor(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    // The change is made on a copy of the present palette, which keeps the other roles; the widget
    // takes it only through setPalette.
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// An empty name or a size of 0 keeps what the control has.
void SetFont(QWidget* widget, const QString& name, int size)
{
    // Name and size are judged apart: sizes of 0, -1 or 201 leave the point size alone, 200 is
    // still taken, and a given name is set either way.
    QFont font = widget->font();
    if (!name.isEmpty())
        font.setFamily(name);
    // Beyond any screen: a glyph that large would cost more memory than the machine has.
    if (size > 0 && size <= LargestFontSize)
        font.setPointSize(size);
    widget->setFont(font);
}

} // namespace

void MainWindow::ApplySavedAppearance()
{
    const IniFile settings = m_globals.Settings();
    // A present but empty text colour switches the saved appearance off as a whole.
    const QString textColor = settings.Read(Settings::TextColor);
    if (textColor.isEmpty())
        return;
    const auto number = [&](const SettingKey& key) { return TextToInteger(settings.Read(key)); };
    const auto color = [&](const SettingKey& key) { return ColorFromStoredValue(number(key)); };

    SetListTextColor(ColorFromStoredValue(TextToInteger(textColor)));
    SetListTextBackColor(color(Settings::TextBackColor));
    SetListBackColor(color(Settings::BackColor));
    SetListFont(settings.Read(Settings::FontName), number(Settings::FontSize));
    // The size counts only as a pair: 800 by 0 leaves the window as it is.
    const int width = number(Settings::Width);
    const int height = number(Settings::Height);
    if (width > 0 && height > 0)
        resize(WithinScreen(this, {width, height}));
    SetCategoryTextColor(color(Settings::CategoryTextColor));
    SetCategoryBackColor(color(Settings::CategoryBackColor));
    SetCategoryFont(settings.Read(Settings::CategoryFontName), number(Settings::CategoryFontSize));
}

QColor MainWindow::ListTextColor() const
{
    return 网址框->palette().color(QPalette::Text);
}

void MainWindow::SetListTextColor(const QColor& color)
{
    // The colour goes to both the widget's palette and the bookmark view; ListTextColor reads back
    // only the palette.
    SetPaletteColor(网址框, QPalette::Text, color);
    m_bookmarks->SetTextColor(color);
}

QColor MainWindow::ListTextBackColor() const
{
    // An invalid colour means that the text has no background of its own, so the list's background
    // is what shows behind it.
    const QColor color = m_bookmarks->TextBackground();
    return color.isValid() ? color : ListBackColor();
}

void MainWindow::SetListTextBackColor(const QColor& color)
{
    m_bookmarks->SetTextBackground(color);
}

QColor MainWindow::ListBackColor() const
{
    return 网址框->palette().color(QPalette::Base);
}

void MainWindow::SetListBackColor(const QColor& color)
{
    SetPaletteColor(网址框, QPalette::Base, color);
}

QString MainWindow::ListFontName() const
{
    return 网址框->font().family();
}

int MainWindow::ListFontSize() const
{
    // Qt gives -1 here when the font was set in pixels; SetFont passes over such a size if it is
    // handed back.
    return 网址框->font().pointSize();
}

void MainWindow::SetListFont(const QString& name, int size)
{
    // The font comes first, as the columns are then fitted to text of the new size.
    SetFont(网址框, name, size);
    FitColumns();
}

QColor MainWindow::CategoryTextColor() const
{
    return 列表框_分类->palette().color(QPalette::Text);
}

void MainWindow::SetCategoryTextColor(const QColor& color)
{
    SetPaletteColor(列表框_分类, QPalette::Text, color);
}

QColor MainWindow::CategoryBackColor() const
{
    return 列表框_分类->palette().color(QPalette::Base);
}

void MainWindow::SetCategoryBackColor(const QColor& color)
{
    SetPaletteColor(列表框_分类, QPalette::Base, color);
}

QString MainWindow::CategoryFontName() const
{
    return 列表框_分类->font().family();
}

int MainWindow::CategoryFontSize() const
{
    return 列表框_分类->font().pointSize();
}

void MainWindow::SetCategoryFont(const QString& name, int size)
{
    SetFont(列表框_分类, name, size);
}

void MainWindow::OpenAppearanceDialog()
{
    // Made at the first request; as long as the pointer holds, later requests bring the same
    // dialog forward.
    if (!m_appearanceDialog)
        m_appearanceDialog = new AppearanceDialog(*this);
    ShowInFront(m_appearanceDialog);
}
