#pragma once

#include <QDialog>

// A returned proposal shown for reading only: the tender, the supplier and
// every question with its maximum and the supplier's score. The file is
// read once and never written.
class ProposalViewer : public QDialog
{
    Q_OBJECT

public:
    // Reads `path`; a file that cannot be read shows why instead.
    ProposalViewer(const QString& path, QWidget* parent);
};
