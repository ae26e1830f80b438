#pragma once

// Installs the production message boxes (QMessageBox) behind the message-box seam.
void InstallQtMessageBox();
