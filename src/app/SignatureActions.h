#pragma once

#include <QObject>
#include <QString>

class ProposalWindow;
class QAction;
class QMenu;

// The window's digital signature: Arquivo → "Assinar digitalmente…" and
// "Verificar assinatura…", and what saving does to a signed file.
class SignatureActions : public QObject
{
    Q_OBJECT
public:
    SignatureActions(ProposalWindow& window, QMenu* fileMenu);

    // Both enabled while a proposal is open.
    void Update();

    // Signs the saved file (offering to save pending changes first) with a
    // certificate the user chooses: NAME.Ofertis.p7s beside it, through the
    // open proposal's signer check, as `ofertis --sign` does.
    void Sign();
    // Checks the signature beside the file (or one the user chooses) and
    // shows what it says.
    void Verify();

    // After `file` was saved: a signature beside it covers it no more, and is
    // removed (kept, it would show a signed proposal that fails every check),
    // which the user is told. Nothing when there was none.
    static void AfterSave(const QString& file);

private:
    ProposalWindow& window_;
    QAction* sign_;
    QAction* verify_;
};
