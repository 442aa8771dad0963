// The About box; the version, home page and e-mail address come from the build's settings.
#include "aboutdlg.h"

#include "linklabel.h"
#include "ui_aboutdlg.h"

#include <QUrl>

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CAboutDlg>())
{
    m_ui->setupUi(this);
    m_ui->versionLabel->setText(QStringLiteral("Tarnwick V" TARNWICK_VERSION));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(size());

    const QString email = QStringLiteral(TARNWICK_EMAIL);
    const QString homePage = QStringLiteral(TARNWICK_HOME_PAGE);
    m_ui->homePageLink->Attach();
    m_ui->emailLink->Attach();

    // A link is shown only for an address the build gave: one that leads nowhere helps nobody.
    m_ui->emailLink->setVisible(!email.isEmpty());
    if (!email.isEmpty()) {
        m_ui->emailLink->setText(email);
        m_ui->emailLink->SetLinkTarget(QStringLiteral("mailto:") + email);
        m_ui->emailLink->SetUnderlineMode(1);
    }
    m_ui->homePageLink->setVisible(!homePage.isEmpty());
    if (!homePage.isEmpty()) {
        const QString host = QUrl(homePage).host();
        m_ui->homePageLink->setText(host.isEmpty() ? homePage : host);
        m_ui->homePageLink->SetLinkTarget(homePage);
        m_ui->homePageLink->SetUnderlineMode(1);
    }
}

CAboutDlg::~CAboutDlg() = default;
