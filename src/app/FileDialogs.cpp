#include "app/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>

namespace {

// The text a dialog shows for a path the program holds as bytes.
QString DialogText(const std::string& bytes) {
  return QString::fromStdString(bytes);
}

// "description (*.ext) |*.ext": Qt reads the patterns from the description's parentheses.
QString QtFilter(const std::string& filter) {
  return DialogText(filter.substr(0, filter.find('|'))).trimmed();
}

// The extension of the filter's one pattern ("...|*.qzp" gives "qzp"); empty when it names none.
std::string FilterExtension(const std::string& filter) {
  const auto bar = filter.find('|');
  if (bar == std::string::npos) return {};
  const QString pattern = DialogText(filter.substr(bar + 1)).trimmed();
  if (!pattern.startsWith(QStringLiteral("*."))) return {};
  const QString extension = pattern.mid(2);
  static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]+")));
  return plain.match(extension).hasMatch() ? extension.toStdString() : std::string();
}

// The parts of an absolute path of bytes, without empty ones and ".".
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  for (const auto& part : std::filesystem::path(path).relative_path())
    if (!part.empty() && part != ".") parts.push_back(part.string());
  return parts;
}

// The paths the dialog of `request` was given, made absolute as the dialog takes them: the folder it
// starts in, and the proposed name in that folder unless it names a folder of its own.
std::vector<std::string> GivenPaths(const FileDialogRequest& request) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(request.initialFolder, error);
  std::vector<std::string> given{folder.string()};
  if (!request.proposedName.empty()) given.push_back((folder / request.proposedName).string());
  return given;
}

// A file dialog that gives back the chosen path as bytes and, for a save, the name the program saves
// under.
class ProgramFileDialog : public QFileDialog {
 public:
  ProgramFileDialog(QWidget* parent, const FileDialogRequest& request, bool save)
      : QFileDialog(parent, DialogText(request.title), DialogText(request.initialFolder),
                    QtFilter(request.filter)),
        given_(GivenPaths(request)),
        extension_(save ? FilterExtension(request.filter) : std::string()) {
    setAcceptMode(save ? AcceptSave : AcceptOpen);
    setFileMode(save ? AnyFile : ExistingFile);
    setOption(DontConfirmOverwrite);  // the File commands ask themselves
    if (!request.proposedName.empty()) selectFile(DialogText(request.proposedName));
  }

  const std::string& chosen() const { return chosen_; }

 protected:
  void accept() override {
    const QStringList files = selectedFiles();
    if (files.size() == 1 && !QFileInfo(files.constFirst()).isDir()) {
      std::optional<std::string> path = ChosenPathBytes(files.constFirst(), given_);
      if (acceptMode() == AcceptSave) path = SaveFilePath(*path, extension_);
      if (!path) return;  // no name: the dialog stays open, as for an empty one
      chosen_ = std::move(*path);
    }
    QFileDialog::accept();
  }

 private:
  std::vector<std::string> given_;
  std::string extension_;
  std::string chosen_;
};

}  // namespace

std::optional<std::string> SaveFilePath(const std::string& chosen, const std::string& extension) {
  const auto separator = chosen.rfind('/');
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  std::string path = chosen;
  while (path.size() > nameStart && path.back() == '.') path.pop_back();
  const std::string name = path.substr(nameStart);
  if (DialogText(name).trimmed().isEmpty()) return std::nullopt;
  if (name.find('.') == std::string::npos && !extension.empty()) path += "." + extension;
  return path;
}

std::string ChosenPathBytes(const QString& chosen, const std::vector<std::string>& given) {
  const QStringList chosenParts = chosen.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  std::vector<std::string> best;
  for (const std::string& path : given) {
    const std::vector<std::string> parts = PathParts(path);
    std::size_t same = 0;
    while (same < parts.size() && same < std::size_t(chosenParts.size()) &&
           DialogText(parts[same]) == chosenParts[qsizetype(same)])
      ++same;
    if (same > best.size()) best.assign(parts.begin(), parts.begin() + std::ptrdiff_t(same));
  }
  std::string bytes;
  for (std::size_t i = 0; i < std::size_t(chosenParts.size()); ++i)
    bytes += "/" + (i < best.size() ? best[i] : chosenParts[qsizetype(i)].toStdString());
  return bytes.empty() ? std::string("/") : bytes;
}

std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogRequest& request, bool save) {
  ProgramFileDialog dialog(parent, request, save);
  if (dialog.exec() != QDialog::Accepted || dialog.chosen().empty()) return std::nullopt;
  return dialog.chosen();
}
