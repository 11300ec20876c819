// Build tool: renders a manual written in Markdown to a PDF file.
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

// Renders a Markdown manual to an A4 PDF with 20 mm margins in 10-point DejaVu Sans, titled by the
// first line of its plain text. It exits with 2 on a wrong argument count, and with 1 when the
// source cannot be opened or the output is empty afterwards. The writer lives in its own scope so
// that it is destroyed, and its file finished, before the output's size is checked.
int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <manual.md> <manual.pdf>\n", argv[0]);
    return 2;
  }
  QFile source(QString::fromLocal8Bit(argv[1]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  QTextDocument document;
  document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  document.setMarkdown(QString::fromUtf8(source.readAll()));

  const QString output = QString::fromLocal8Bit(argv[2]);
  {
    QPdfWriter writer(output);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer.setTitle(document.toPlainText().section('\n', 0, 0));
    writer.setCreator(QStringLiteral("Mervane"));
    document.print(&writer);
  }
  if (QFile(output).size() <= 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
