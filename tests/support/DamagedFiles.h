#pragma once

// The damaged proposal files the tests open, each kind made in one place from
// a valid proposal's data; the tests keep their own rows and what each must
// give (a cause, a message, an untouched model).

#include "Proposals.h"
#include "TestFiles.h"
#include "model/ProposalContainer.h"
#include "model/ProposalSettings.h"
#include "zip/ZipArchiver.h"

#include <QBuffer>
#include <QDir>

enum class Damage
{
    Missing,       // nothing at the path
    Folder,        // a folder at the path
    Empty,         // an empty file
    PlainText,     // a text file, no archive
    Document,      // the proposal's document itself, not archived
    Truncated,     // the archive cut in half
    OtherPassword, // an archive keyed with kOtherPassword
    NoEntry,       // an archive whose one entry is not "proposta.txt"
    FlippedByte,   // one bit of the archive's byte 200 flipped
};

// The password of Damage::OtherPassword. Its random encryption header lets
// one file in 256 through the password check (to fail later, as damaged):
// the file is written again until the program's reader refuses the password.
inline const QByteArray kOtherPassword = QByteArrayLiteral("outra-senha-123");

// An archive at `path` with one entry `name` holding `content`, keyed with
// `password`.
inline void WriteOneEntry(const QString& path, const QString& name, const QByteArray& content,
                          const QByteArray& password)
{
    ZipArchiver zip;
    zip.Password = password;
    zip.FileName = path;
    zip.OpenArchive(ZipArchiver::ModeCreate);
    QBuffer stream;
    stream.setData(content);
    stream.open(QIODevice::ReadOnly);
    zip.AddFromStream(name, stream);
    zip.CloseArchive();
}

// Puts at `path` the damage `damage` made from a proposal of `data`.
inline void MakeDamaged(Damage damage, const QString& path,
                        const TvxLicitacaoTecnicaProposta_Dados& data)
{
    TvxLicitacaoTecnicaProposta model;
    model.Dados() = data;
    const QByteArray document =
        QByteArrayLiteral("\xEF\xBB\xBF") + model.GetJSON().toUtf8() + "\r\n";
    switch (damage) {
    case Damage::Missing:
        break;
    case Damage::Folder:
        QDir().mkpath(path);
        break;
    case Damage::Empty:
        WriteAll(path, QByteArray());
        break;
    case Damage::PlainText:
        WriteAll(path, QByteArrayLiteral("Proposta técnica: isto é só um texto.\n"));
        break;
    case Damage::Document:
        WriteAll(path, document);
        break;
    case Damage::Truncated: {
        SaveProposal(path, data);
        const QByteArray bytes = ReadAll(path);
        WriteAll(path, bytes.left(bytes.size() / 2));
        break;
    }
    case Damage::OtherPassword:
        for (int attempt = 0; attempt < 20; ++attempt) {
            SaveProposal(path, data, kOtherPassword);
            TvxLicitacaoTecnicaProposta_Dados read;
            const std::optional<ProposalError> error = ProposalContainer().Open(path, read);
            if (error && error->Cause == ProposalFailure::WrongPassword)
                break;
        }
        break;
    case Damage::NoEntry:
        WriteOneEntry(path, QStringLiteral("proposta.json"), document,
                      ProposalSettings::Load().password);
        break;
    case Damage::FlippedByte: {
        SaveProposal(path, data);
        QByteArray bytes = ReadAll(path);
        bytes[200] = char(bytes[200] ^ 0x10);
        WriteAll(path, bytes);
        break;
    }
    }
}
