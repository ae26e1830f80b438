/*
 * Checks how ProposalSettings reads the Ofertis settings file: the password under key Senha of
 * section [Proposta], the keys of section [assinatura], and the passwordMissing text that explains
 * an empty password. Data rows feed readPassword, which writes each row's bytes to a temporary
 * ofertis.conf and compares what Read returns. SetSearchPaths replaces the static list that Load
 * searches, and an empty list brings back the default list. QtTest runs the slots in declaration
 * order, so errorStringSaysWhy must reset that list before the later slots call SearchPaths,
 * FindFile and Load. The last slot ties the settings file beside the program to the model's
 * archive password.
 */
#include "model/ProposalSettings.h"
#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestProposalSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row is the file's raw bytes and the password Read must return; an empty expected value
    // means no password was found. The rows show that section and key names match in any case,
    // that names and values are trimmed, and that the first matching key wins.
    void readPassword_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << QByteArray("[Proposta]\nSenha=abc.123\n")
                               << QByteArray("abc.123");
        // The Senha under [Outra] must not be taken. Blank lines and lines starting with ';' or
        // '#' are skipped, spaces inside the brackets still match, and the value keeps its inner
        // spaces while losing the outer ones.
        QTest::newRow("blanks, comments, CR LF, other sections")
            << QByteArray("; comentário\r\n[Outra]\r\nSenha=errada\r\n\r\n  [ Proposta ]  \r\n"
                          "# outro comentário\r\nOutra=1\r\n  Senha  =  com espaco dentro  \r\n")
            << QByteArray("com espaco dentro");
        QTest::newRow("names ignore case")
            << QByteArray("[PROPOSTA]\nsenha=x\n") << QByteArray("x");
        QTest::newRow("first of two")
            << QByteArray("[Proposta]\nSenha=um\nSenha=dois\n") << QByteArray("um");
        // The line splits at its first '=', so the rest of the line, including later '=' signs, is
        // the value.
        QTest::newRow("equals sign in the value")
            << QByteArray("[Proposta]\nSenha=a=b\n") << QByteArray("a=b");
        // The byte-order mark must not become part of the first section name, and a last line with
        // no newline still counts.
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF[Proposta]\nSenha=x") << QByteArray("x");
        // The password is returned as bytes in the encoding the row name gives, so the expected
        // value differs from the bytes written to the file.
        QTest::newRow("beyond ASCII in Windows-1252")
            << QByteArray("[Proposta]\nSenha=ç€\n") << QByteArray("\xE7\x80");
        // A Senha before [Proposta] belongs to [Outra], and the [Proposta] section at the end
        // holds nothing.
        QTest::newRow("key in another section")
            << QByteArray("[Outra]\nSenha=x\n[Proposta]\n") << QByteArray();
        QTest::newRow("no section") << QByteArray("Senha=x\n") << QByteArray();
        QTest::newRow("no key") << QByteArray("[Proposta]\nSenhas=x\n") << QByteArray();
        // An empty value gives the same result as a missing key.
        QTest::newRow("empty value") << QByteArray("[Proposta]\nSenha=\n") << QByteArray();
        QTest::newRow("empty file") << QByteArray() << QByteArray();
    }

    void readPassword()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        // The temporary folder and the file in it are removed when the function returns.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ofertis.conf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The file is closed before Read opens it, so every byte written is on disk.
        QCOMPARE(ProposalSettings::Read(path).password, expected);
    }

    void missingFileGivesNoPassword()
    {
        QTemporaryDir dir;
        // A missing file, a folder given as the path, and an empty path all give an empty password
        // instead of failing.
        QCOMPARE(ProposalSettings::Read(dir.filePath(QStringLiteral("nao.conf"))).password,
                 QByteArray());
        QCOMPARE(ProposalSettings::Read(dir.path()).password, QByteArray());
        QCOMPARE(ProposalSettings::Read(QString()).password, QByteArray());
    }

    // Why there is no password, never the password itself.
    void errorStringSaysWhy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ofertis.conf"));
        // The messages show paths in the platform's separators, inside double quotes.
        const auto quoted = [](const QString& p) {
            return QLatin1Char('"') + QDir::toNativeSeparators(p) + QLatin1Char('"');
        };
        ProposalSettings settings = ProposalSettings::Read(path);
        QCOMPARE(settings.password, QByteArray());
        QCOMPARE(settings.passwordMissing,
                 QStringLiteral("O arquivo de configuração do Ofertis não pôde ser lido. O "
                                "arquivo %1 não existe.")
                     .arg(quoted(path)));
        // The folder itself is given as the path, which produces the second message.
        settings = ProposalSettings::Read(dir.path());
        QCOMPARE(settings.password, QByteArray());
        QCOMPARE(settings.passwordMissing,
                 QStringLiteral("O arquivo de configuração do Ofertis não pôde ser lido. %1 é uma "
                                "pasta, não um arquivo.")
                     .arg(quoted(dir.path())));

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Proposta]\nSenha=\n");
        file.close();
        settings = ProposalSettings::Read(path);
        QCOMPARE(settings.password, QByteArray());
        QCOMPARE(settings.passwordMissing,
                 QStringLiteral("O arquivo de configuração %1 não tem a senha dos arquivos de "
                                "proposta (a chave Senha da seção [Proposta]).")
                     .arg(quoted(path)));

        // Truncate replaces the earlier content; once a password is found, passwordMissing is
        // empty.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Proposta]\nSenha=segredo-42\n");
        file.close();
        settings = ProposalSettings::Read(path);
        QCOMPARE(settings.password, QByteArray("segredo-42"));
        QCOMPARE(settings.passwordMissing, QString());

        // None found: the folders searched.
        const QString other = dir.filePath(QStringLiteral("outra"));
        // Neither candidate exists. The message lists the folder of each candidate, not the file
        // path, so "a/ofertis.conf" appears as the folder a.
        ProposalSettings::SetSearchPaths({dir.filePath(QStringLiteral("a/ofertis.conf")),
                                          other + QStringLiteral("/ofertis.conf")});
        settings = ProposalSettings::Load();
        QCOMPARE(settings.password, QByteArray());
        QCOMPARE(settings.passwordMissing,
                 QStringLiteral("O arquivo de configuração ofertis.conf, que guarda a senha dos "
                                "arquivos de proposta, não foi encontrado. Pastas procuradas: "
                                "%1, %2.")
                     .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("a"))),
                          QDir::toNativeSeparators(other)));
        // The file that holds segredo-42 is not among the search paths; in any case the message
        // must not carry a password.
        QVERIFY(!settings.passwordMissing.contains(QStringLiteral("segredo")));
        // Without this reset, searchedBesideTheProgramThenInstalled and
        // shippedSettingsGiveTheModelItsPassword would still see the two paths set above.
        ProposalSettings::SetSearchPaths({});
        settings = ProposalSettings::Load();
        QVERIFY(!settings.password.isEmpty());
        QCOMPARE(settings.passwordMissing, QString());
    }

    // The signature's settings, read with the password in the same pass: a
    // Windows path kept as written, the first of two keys, names in any case.
    void signatureSettings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ofertis.conf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The [assinatura] values are read in the same pass as Senha. Names match in any case, and
        // spaces around names and values are dropped, while backslashes inside a value are kept.
        file.write("[Proposta]\nSenha=x\n[assinatura]\n  modulopkcs11 = C:\\Token\\p11.dll \n"
                   "Raizes=/raizes\nRaizes=outra\nLCRs=/lcr\nBaixarLCR=Sim\n"
                   "CarimboDoTempo = http://act.exemplo.br/tsa \ncarimbodotempousuario=ofertis\n"
                   "CarimboDoTempoSenha=s3nh@ com espaço\nCarimboDoTempoToken=ficha.123\n");
        file.close();
        const ProposalSettings settings = ProposalSettings::Read(path);
        QCOMPARE(settings.password, QByteArray("x"));
        QCOMPARE(settings.pkcs11Module, QStringLiteral("C:\\Token\\p11.dll"));
        // Raizes appears twice; the first value, /raizes, wins.
        QCOMPARE(settings.rootsFolder, QStringLiteral("/raizes"));
        QCOMPARE(settings.crlFolder, QStringLiteral("/lcr"));
        // BaixarLCR=Sim turns downloadCrl on; without the key it stays false.
        QVERIFY(settings.downloadCrl);
        QCOMPARE(settings.timeStampUrl, QStringLiteral("http://act.exemplo.br/tsa"));
        QCOMPARE(settings.timeStampUser, QStringLiteral("ofertis"));
        QCOMPARE(settings.timeStampPassword, QByteArray("s3nh@ com espaço"));
        QCOMPARE(settings.timeStampToken, QByteArray("ficha.123"));
        // The file x does not exist, so every signature field keeps its empty or false default.
        const ProposalSettings none = ProposalSettings::Read(dir.filePath(QStringLiteral("x")));
        QCOMPARE(none.pkcs11Module, QString());
        QCOMPARE(none.rootsFolder, QString());
        QVERIFY(!none.downloadCrl);
        QCOMPARE(none.timeStampUrl, QString());
    }

    void searchedBesideTheProgramThenInstalled()
    {
        const QStringList paths = ProposalSettings::SearchPaths();
        // There are three candidates: the program's own folder first, then two absolute installed
        // locations.
        QCOMPARE(paths.size(), 3);
        const QDir folder(QCoreApplication::applicationDirPath());
        QCOMPARE(paths[0], folder.filePath(QStringLiteral("ofertis.conf")));
        for (const QString& installed : {paths[1], paths[2]}) {
            QVERIFY(QDir::isAbsolutePath(installed));
#ifdef Q_OS_WIN
            // Windows keeps the settings in the program's folder.
            QVERIFY(installed.endsWith(QStringLiteral("/ofertis.conf")));
#else
            QVERIFY(installed.endsWith(QStringLiteral("/ofertis/ofertis.conf")));
#endif
        }
    }

    // The build puts the shipped settings beside every program.
    void shippedSettingsGiveTheModelItsPassword()
    {
        // FindFile must return the copy placed beside the test program, which is the first search
        // path.
        QCOMPARE(ProposalSettings::FindFile(), ProposalSettings::SearchPaths()[0]);
        const QByteArray password = ProposalSettings::Load().password;
        QVERIFY(!password.isEmpty());
        const TvxLicitacaoTecnicaProposta model;
        // A model built with no arguments already carries the loaded password in Zip.Password.
        QCOMPARE(model.Zip.Password, password);
    }
};

// Builds main around a QCoreApplication, which applicationDirPath needs.
QTEST_GUILESS_MAIN(TestProposalSettings)
#include "tst_proposalsettings.moc"
