// Printing from a window: the print dialog, the printer list and one page on
// the chosen printer. Everything goes through a Printing object, so that tests
// can answer the dialog and print to a PDF file instead of blocking on a
// modal dialog.
#pragma once

#include "platform/override.h"

#include <QPrinter>
#include <memory>

#include "platform/plot_output.h"

class QWidget;

namespace platform {

class Printing {
 public:
  virtual ~Printing() = default;
  // The print dialog: false when the user cancels it.
  virtual bool ShowPrintDialog(QWidget* parent) = 0;
  // Has the printing service list its printers anew; the printer chosen in
  // the dialog stays chosen.
  virtual void ReloadPrinters() = 0;
  // One page on the chosen printer (see platform::PrintPage).
  virtual void PrintPage(const Drawing& draw) = 0;
};

// The platform's print dialog over a printer that keeps the user's choices
// from one print to the next. Without printers the dialog offers printing to
// a PDF file.
class PrintDialog final : public Printing {
 public:
  // `documentName` names the job, and the PDF file that the dialog proposes.
  explicit PrintDialog(const QString& documentName);
  bool ShowPrintDialog(QWidget* parent) override;
  void ReloadPrinters() override;
  void PrintPage(const Drawing& draw) override;
  QPrinter& Printer() { return printer_; }

 private:
  QPrinter printer_{QPrinter::HighResolution};
};

// Puts other Printing in force for its lifetime, in place of every window's
// own print dialog (tests print to a PDF file).
using PrintingOverride = Override<Printing>;

// What a window prints with: the Printing put in force, else the window's own
// print dialog, made at its first print and named after the application.
Printing& WindowPrinting(std::unique_ptr<PrintDialog>& dialog);

}  // namespace platform
