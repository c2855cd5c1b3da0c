#pragma once

#include "CollectionClearing.h"

#include <QObject>

#include <functional>

class MainWindow;
class RuntimeServices;
struct ProgramGlobals;

// The collection's life as the main window's menu offers it: its protection (密码保护), its
// location (a file or a server) and 清空数据. The window is told what to show afterwards.
class CollectionLife : public QObject {
    Q_OBJECT
public:
    // `reload` reads the collection again into the window after it moved.
    CollectionLife(MainWindow& window, ProgramGlobals& globals, RuntimeServices& services,
                   std::function<void()> reload);

    void OpenPasswordProtection();
    void ChooseDatabaseLocation();
    // 浏览器扩展: the paired extensions, each with 取消配对.
    void OpenExtensionPairings();
    // 清空数据: asked first (how much goes, where the copy will be), done beside the window, said.
    void ClearAllData();

private:
    ClearOutcome ClearBesideTheWindow();

    MainWindow& m_window;
    ProgramGlobals& m_globals;
    RuntimeServices& m_services;
    std::function<void()> m_reload;
};
