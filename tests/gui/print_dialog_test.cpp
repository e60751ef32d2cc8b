// The real print dialog: it always offers printing to a PDF file, also on a
// machine without printers, and the page goes to the file chosen there.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>

#include "gui_support.h"
#include "pdf_text.h"

namespace {

TEST(PrintDialog, ThePageGoesToThePdfFileChosenInTheDialog) {
  QTemporaryDir directory;
  const QString path = directory.filePath("page.pdf");
  platform::PrintDialog printing(QStringLiteral("Trilex"));
  bool answered = false;
  // The dialog is modal: a timer answers it as a user would.
  QTimer::singleShot(100, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "PrintDialog1");
    auto* printers = dialog->findChild<QComboBox*>("printers");
    auto* file = dialog->findChild<QLineEdit*>("filename");
    ASSERT_TRUE(printers != nullptr && file != nullptr);
    const int pdf = printers->findText("Print to File (PDF)");
    ASSERT_GE(pdf, 0);
    printers->setCurrentIndex(pdf);
    file->setText(path);
    answered = true;
    dialog->accept();
  });
  ASSERT_TRUE(printing.ShowPrintDialog(nullptr));
  ASSERT_TRUE(answered);
  printing.ReloadPrinters();  // keeps the file
  printing.PrintPage([](display::Canvas& page) {
    page.SetFontSize(12);
    page.TextOut(page.Width() / 10, page.Height() / 10, "Kept on file");
  });
  ASSERT_TRUE(QFile::exists(path));
  const auto words = gui_testing::ReadPdfWords(path.toStdString());
  EXPECT_TRUE(gui_testing::Contains(words, "Kept"));
  EXPECT_TRUE(gui_testing::Contains(words, "file"));
}

}  // namespace
