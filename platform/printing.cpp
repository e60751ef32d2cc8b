#include "platform/printing.h"

#include <QCoreApplication>
#include <QDir>
#include <QPrintDialog>
#include <QPrinterInfo>

namespace platform {

Printing& WindowPrinting(std::unique_ptr<PrintDialog>& dialog) {
  if (Printing* overriding = PrintingOverride::Active()) return *overriding;
  if (!dialog) dialog = std::make_unique<PrintDialog>(QCoreApplication::applicationName());
  return *dialog;
}

PrintDialog::PrintDialog(const QString& documentName) {
  printer_.setDocName(documentName);
  // Without printers the printer writes PDF files: the dialog proposes one
  // in the home directory, named after the program.
  if (printer_.outputFormat() == QPrinter::PdfFormat && printer_.outputFileName().isEmpty()) {
    printer_.setOutputFileName(QDir::home().filePath(documentName + QStringLiteral(".pdf")));
  }
}

bool PrintDialog::ShowPrintDialog(QWidget* parent) {
  QPrintDialog dialog(&printer_, parent);
  dialog.setObjectName(QStringLiteral("PrintDialog1"));
  return dialog.exec() == QDialog::Accepted;
}

void PrintDialog::ReloadPrinters() {
  // The list is read anew from the printing service on every call; the
  // printer keeps the device, page and file that the dialog set on it.
  (void)QPrinterInfo::availablePrinterNames();
}

void PrintDialog::PrintPage(const Drawing& draw) { platform::PrintPage(printer_, draw); }


}  // namespace platform
