// The settings file (ofertis.conf) on arbitrary bytes. The password is either
// there or said missing, never both; the values read, written again as a
// plain settings file, read back the same.
#include "model/ProposalSettings.h"
#include "rtl/Conversions.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

// Compares the nine values that the rewritten text carries. `file` and `passwordMissing` are left
// out, because the second parse is given the same file name and the first parse already checked
// the password rule.
bool Same(const ProposalSettings& a, const ProposalSettings& b)
{
    return a.password == b.password && a.pkcs11Module == b.pkcs11Module &&
           a.rootsFolder == b.rootsFolder && a.crlFolder == b.crlFolder &&
           a.downloadCrl == b.downloadCrl && a.timeStampUrl == b.timeStampUrl &&
           a.timeStampUser == b.timeStampUser && a.timeStampPassword == b.timeStampPassword &&
           a.timeStampToken == b.timeStampToken;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static, so it is built once for all fuzz runs. Each parse must echo it back unchanged in
    // `settings.file`.
    static const QString file = QStringLiteral("/etc/ofertis/ofertis.conf");
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ProposalSettings settings = ProposalSettings::Parse(bytes, file);
    // An abort is how the fuzzer reports a failure. It aborts when the file name comes back
    // different, or when `password` and `passwordMissing` are both empty or both set.
    if (settings.file != file || settings.password.isEmpty() == settings.passwordMissing.isEmpty())
        std::abort();

    // The rewrite uses several forms on purpose: a comment line, a blank line, CRLF after the
    // second header, spaces around "=" in the first section and none in the second, and "Sim" or
    // "não" for `downloadCrl`. The second parse must get the same values through all of these
    // forms.
    const QByteArray again =
        "; written again\n[Proposta]\nSenha = " + AnsiToString(settings.password).toUtf8() +
        "\n\n[ASSINATURA]\r\nModuloPkcs11=" + settings.pkcs11Module.toUtf8() +
        "\nRaizes=" + settings.rootsFolder.toUtf8() + "\nLCRs=" + settings.crlFolder.toUtf8() +
        "\nBaixarLCR=" + (settings.downloadCrl ? "Sim" : "não") +
        "\nCarimboDoTempo=" + settings.timeStampUrl.toUtf8() +
        "\nCarimboDoTempoUsuario=" + settings.timeStampUser.toUtf8() +
        "\nCarimboDoTempoSenha=" + settings.timeStampPassword +
        "\nCarimboDoTempoToken=" + settings.timeStampToken + "\n";
    // A difference in any compared value aborts. Returning 0 tells libFuzzer the input is done.
    if (!Same(ProposalSettings::Parse(again, file), settings))
        std::abort();
    return 0;
}
