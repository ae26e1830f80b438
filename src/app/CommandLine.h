#pragma once

#include <QString>
#include <QStringList>

// The program's command line, read with one QCommandLineParser before any
// application object exists (so that --help, --version and a wrong line need
// no display):
//
//   ofertis [ARQUIVO.Ofertis]   open the window, and the proposal if given
//   ofertis --pdf PROPOSTA SAIDA the proposal's PDF, written without a window
//   ofertis --sign PROPOSTA... (--pkcs12 CERT | --pkcs11 URI) [--allow-other-document]
//                               the detached signature PROPOSTA.p7s of each,
//                               a co-signature where one covers the file
//   ofertis --verify PROPOSTA [ASSINATURA] [--ca-file RAIZ]
//                               what the signature says of the file, a line a
//                               signer; exit 0, 3 (revocation not checked) or 1
//   ofertis --certificados      the tokens' modules, tokens and certificates
//   ofertis --apurar ORIGINAL ENTRADA... [--csv SAIDA.csv] [--pdf SAIDA.pdf]
//                               the committee's check and tally of returned files
//   ofertis --criar QUESTIONARIO.csv SAIDA.Ofertis
//                               a new proposal file from a spreadsheet's CSV
//   ofertis -h | --help         the usage on standard output, exit code 0
//   ofertis -v | --version      "ofertis <version>" on standard output, exit 0
//   anything else               the usage on standard error, exit code 2
//
// Qt's own options (-platform, -style, -reverse, ...) are accepted and left
// for the application object, which takes them out of argv.
//
// A new mode is one more entry in the option table of CommandLine.cpp (its
// usage line and description), one more Action, and its check of the
// positional arguments in Parse (for example an option that takes two files:
// exactly two positional arguments, kept in `file` and `output`).
struct CommandLine
{
    enum class Action
    {
        Open,         // the window; `file` when one was given
        Pdf,          // the PDF of `file` written at `output`, without a display
        Sign,         // `files` signed with `pkcs12` or `pkcs11`, without a display
        Verify,       // the signature `output` (or the one beside `file`) checked
        Certificates, // the search for tokens and their certificates printed
        Tally,        // `inputs` checked against the original `file`; `csv`, PDF at `output`
        Create,       // the proposal file `output` made from the CSV `file`
        Help,         // print Usage() on standard output, exit 0
        Version,      // print VersionText() on standard output, exit 0
        Invalid,      // print `error` and Usage() on standard error, exit 2
    };

    Action action = Action::Open;
    QString file;
    // Action::Sign: every proposal to sign (`file` is the first).
    QStringList files;
    // Action::Pdf: where the PDF goes; Action::Verify: the signature, when
    // given.
    QString output;
    // Action::Sign: the certificate, a PKCS#12 file or a token's pkcs11: URI.
    QString pkcs12;
    QString pkcs11;
    bool allowOtherDocument = false;
    // Action::Sign: the time-stamp authority for this run in place of the
    // settings' one, or none at all (a signature without time-stamp, AD-RB).
    QString timeStampUrl;
    bool noTimeStamp = false;
    // Action::Verify: roots trusted for this run.
    QString caFile;
    // Action::Tally: the returned files or folders, and the CSV to write.
    QStringList inputs;
    QString csv;
    // Action::Invalid: what is wrong, one line in Portuguese.
    QString error;

    bool valid() const { return action != Action::Invalid; }

    // `arguments` as the program received them (the program first).
    static CommandLine Parse(const QStringList& arguments);

    // The usage text, in Portuguese, ending with a line break.
    static QString Usage();

    // "ofertis <version>", the version of the build (CMake's project version).
    static QString VersionText();

    // Exit codes.
    static constexpr int kExitOk = 0;
    static constexpr int kExitNoDisplay = 1;
    static constexpr int kExitFailed = 1;
    static constexpr int kExitUsage = 2;
    // --verify: valid and trusted, but revocation could not be checked.
    static constexpr int kExitUnchecked = 3;
};
