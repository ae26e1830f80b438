#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

// The window's digital signature: Arquivo → "Assinar digitalmente…" and
// "Verificar assinatura…", and what saving does to a signed file.
class SignatureActions : public QObject
{
    Q_OBJECT
public:
    // What the actions need of the window.
    struct Window
    {
        std::function<QString()> file;              // the open proposal; empty when none
        std::function<QString()> document;          // its supplier's CPF/CNPJ as saved
        std::function<bool()> pendingChanges;       // unsaved changes
        std::function<void()> save;                 // saves them (a refusal raises EAbort)
        std::function<void(const QString&)> status; // a passing message in the status bar
    };

    SignatureActions(QWidget* window, QMenu* fileMenu, Window hooks);

    // Both enabled while a proposal is open.
    void Update();

    // Signs the saved file (offering to save pending changes first) with a
    // certificate the user chooses: NAME.Ofertis.p7s beside it.
    void Sign();
    // Checks the signature beside the file (or one the user chooses) and
    // shows what it says.
    void Verify();

    // After `file` was saved: a signature beside it covers it no more, and is
    // removed (kept, it would show a signed proposal that fails every check),
    // which the user is told. Nothing when there was none.
    static void AfterSave(const QString& file);

private:
    QWidget* window_;
    Window hooks_;
    QAction* sign_;
    QAction* verify_;
};
