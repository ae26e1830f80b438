// What the folders of the file layer do alike on every system.
#include "file/FolderHandle.h"

#include "file/SystemFiles.h"

#include <QRandomGenerator>

#include <utility>

// Takes over the descriptor and leaves -1 in other, so only this object's destructor closes it;
// the error number is copied.
FolderHandle::~FolderHandle()
{
    if (handle_ >= 0)
        filesystem::CloseSystemHandle(handle_);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), error_(other.error_)
{
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (handle_ >= 0)
            filesystem::CloseSystemHandle(handle_);
        handle_ = std::exchange(other.handle_, -1);
        error_ = other.error_;
    }
    return *this;
}

QString filesystem::PartialName()
{
    // 64 random bits as 16 hex digits, padded with zeros: the value 0xab gives
    // ".zip-00000000000000ab.part".
    return QStringLiteral(".zip-%1.part")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}
