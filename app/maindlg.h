// The main window: the file-name box, the list of produced files and the message body.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QUrl>
#include <functional>
#include <memory>

class CFileListWidget;
class QLineEdit;
class QTextDocument;
class QTextEdit;

namespace Ui {
class CMainDlg;
}

class CMainDlg : public QDialog {
    Q_OBJECT

public:
    // The conversion run: (path, write switch, output folder) -> 0 converted, -1 not opened, or
    // another MailInputStatus for an e-mail without TNEF parts or one refused.
    using Converter = std::function<int(const char*, int, const char*)>;

    explicit CMainDlg(QWidget* parent = nullptr);
    ~CMainDlg() override;

    // Path of the file to load; set before the window is shown to load it at start.
    QString m_strFileName;

    int LoadTnefFile();
    void ClearOutputFiles();
    int RegisterDatAssociation();

    // The body view's document, which printing lays out.
    QTextDocument* BodyDocument() const;
    // The private folder of the current load, ending with '/' (the temporary folder before any).
    QByteArray OutputFolder() const { return m_szOutputFolder; }

    // Tests: runs `converter` instead of the conversion engine.
    void SetConverterForTesting(Converter converter);

public slots:
    void OnBrowse();
    void OnDropFiles(const QList<QUrl>& urls);
    void OnDblclkFileList();
    void OnRclickFileList();
    void OnOpenFile();
    void OnSaveFileAs();
    void OnSaveAll();
    void OnAboutButton();
    void OnPrint();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnInitDialog();
    void InitFileList();
    QIcon FileIcon(const QString& path);
    QString SelectedFilePath() const;

    std::unique_ptr<Ui::CMainDlg> m_ui;
    QTextEdit* m_richBody;
    QLineEdit* m_editFileName;
    CFileListWidget* m_listFiles;
    QIcon m_hIcon;
    QIcon m_defaultFileIcon;
    QHash<QString, QIcon> m_iconsByType;
    QByteArray m_szOutputFolder;
    Converter m_convert;
    bool m_initialized = false;
};
