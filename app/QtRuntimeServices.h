#pragma once

#include "RuntimeServices.h"

// The services as the desktop provides them, through Qt.
class QtRuntimeServices : public RuntimeServices {
public:
    explicit QtRuntimeServices(QString programDirectory);

    int ShowMessage(const QString& text, int style, const QString& title, QWidget* owner) override;
    bool InputBox(const QString& prompt, const QString& title, const QString& initial, QString& text,
                  QWidget* owner) override;
    bool AskPassword(const QString& prompt, const QString& title, QString& text, QWidget* owner) override;
    bool ChooseFile(FileDialogMode mode, const QString& title, const QString& filter, QString& path,
                    QWidget* owner) override;
    bool OpenInDefaultBrowser(const QString& address) override;
    QString ProgramDirectory() const override { return m_programDirectory; }
    QSize ScreenSize() const override;
    QPoint MousePosition() const override;

    // "文本文件|*.txt|所有文件|*.*" as a Qt dialog filter.
    static QString QtFileFilter(const QString& filter);
    // Where a file dialog opens for `suggested` (a full path, a file name or nothing): the folder
    // last chosen in, else the user's documents folder (home without one); never the program's.
    QString DialogStart(const QString& suggested) const;

private:
    QString m_programDirectory;
    QString m_lastFolder;
};
