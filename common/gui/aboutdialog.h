#pragma once

#include <QDialog>
#include <QStringList>

class QDate;
// The program-wide title ("ЗУРВ ВЕЛК", "ЗУРВ RAVA"...): each program that shows the about box
// defines it; the box names the product and picks its product rows from it.
extern QString applicationTitle;

namespace Ui {
class AboutDialog;
}

// The about box: product captions, version and build, rights and, with branding on, the
// product text and the table of the program's modules.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    // "Debug/ShowBranding" as the main window read it (default true).
    // Registers the box's picture (the library is static); the programs call it at start-up.
    static void initResources();
    static void setShowBranding(bool show);
    // Branding shows when the product caption still names the product and the setting allows it.
    static bool brandingOn();
    // The product caption (translatable, in the context QObject).
    static QString productCaption();
    // The maker's legal name (translatable, in the context QObject).
    static QString makerName();
    // The rights year: the current year, "2023" when the clock says before 2000.
    static QString yearText(const QDate& today);
    // The process-wide module list ("module/maker/rights/licence" entries), built on first use.
    static const QStringList& moduleList(const QString& year);

    Ui::AboutDialog* form() const { return ui; }

signals:
    void windowMoved();

protected:
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString productText() const;

    Ui::AboutDialog* ui;
    QString m_year = QStringLiteral("2023");
};
