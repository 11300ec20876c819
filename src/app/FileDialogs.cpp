#include "app/FileDialogs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMetaObject>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/qt/Translation.h"

namespace {

// The text a dialog shows for a path the program holds as bytes.
QString DialogText(const std::string& bytes) {
  return ReadableText(bytes);
}

// Whether a name of bytes reads as UTF-8, the only names Qt's own listing of a folder shows.
bool IsUtf8(const std::string& bytes) {
  return QString::fromStdString(bytes).toStdString() == bytes;
}

// A name no other entry of its folder shows: every byte that is not UTF-8 written as \xHH.
QString EscapedText(const std::string& bytes) {
  QString text;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = 1;
    while (length <= 4 && i + length <= bytes.size() && !IsUtf8(bytes.substr(i, length))) ++length;
    if (length <= 4 && i + length <= bytes.size()) {
      text += QString::fromStdString(bytes.substr(i, length));
      i += length;
    } else {
      text += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(bytes[i]), 2, 16, QLatin1Char('0'));
      ++i;
    }
  }
  return text;
}

// A file or folder of a folder that Qt's own listing leaves out, because its name is not UTF-8.
struct UnlistedFile {
  std::string path;  // as the file system spells it
  QString name;      // as the dialog shows it
  qint64 size = 0;
  QDateTime modified;
  QString type;  // as Qt's listing names the type of its own files
  bool folder = false;
};

// The folders and files of `folder` that Qt's listing leaves out, folders first: the folders whose
// names are not UTF-8 (unless hidden while Qt's listing hides them), and the files `filters` let
// through whose names are not UTF-8, and, while Qt's listing hides hidden files (`hidden` false),
// the hidden ones a filter names (a name typed with a leading dot saves one), each under a readable
// name that no other entry of the folder shows.
std::vector<UnlistedFile> UnlistedFiles(const std::string& folder, const QStringList& filters, bool hidden) {
  std::vector<UnlistedFile> files;
  QSet<QString> shown;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return files;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string name = entry->d_name;
    const bool hiddenFromQt = !hidden && name.front() == '.';
    if (IsUtf8(name) && !hiddenFromQt) {
      shown.insert(QString::fromStdString(name));
      continue;
    }
    if (hiddenFromQt && filters.isEmpty()) continue;
    const std::string path = (std::filesystem::path(folder) / name).string();
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) continue;
    if (S_ISDIR(status.st_mode) && !hiddenFromQt) {
      files.push_back({path, ReadableText(name), 0, QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec),
                       plat::Translate(N_("Folder")), true});
      continue;
    }
    if (!S_ISREG(status.st_mode)) continue;
    UnlistedFile file{path, ReadableText(name), static_cast<qint64>(status.st_size),
                      QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec), QString()};
    if (!filters.isEmpty() && !QDir::match(filters, file.name)) continue;
    std::ifstream content(path, std::ios::binary);
    QByteArray head(512, '\0');
    content.read(head.data(), head.size());
    head.resize(content.gcount());
    file.type = QMimeDatabase().mimeTypeForFileNameAndData(file.name, head).comment();
    files.push_back(std::move(file));
  }
  std::stable_partition(files.begin(), files.end(), [](const UnlistedFile& file) { return file.folder; });
  for (UnlistedFile& file : files) {
    if (shown.contains(file.name))
      file.name = EscapedText(std::filesystem::path(file.path).filename().string());
    shown.insert(file.name);
  }
  return files;
}

// The dialog's listing: the folders and files Qt's own listing shows, then in each folder the folders
// and files it leaves out, so that every file can be reached and picked. The rows of those lead to
// no file of Qt's (mapToSource gives none).
class CompleteListing : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  // The file a row of this model stands for, when it is one that Qt's listing leaves out.
  const UnlistedFile* Unlisted(const QModelIndex& index) const {
    const Folder* folder = FolderOf(index);
    if (!folder) return nullptr;
    const int listed = QIdentityProxyModel::rowCount(mapFromSource(QModelIndex(folder->source)));
    const std::size_t n = static_cast<std::size_t>(index.row() - listed);
    return index.row() >= listed && n < folder->files.size() ? &folder->files[n] : nullptr;
  }
  // The file shown at `path` (the folder's path and the name the list shows), if it is one of those.
  const UnlistedFile* UnlistedAt(const QString& path) const {
    // Its folder's files are read now if the list has not asked for them yet.
    if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
      ListedFolder(mapFromSource(files->index(QFileInfo(path).path())));
    for (const Folder& folder : folders_)
      for (const UnlistedFile& file : folder.files)
        if (folder.path + QLatin1Char('/') + file.name == path) return &file;
    return nullptr;
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    if (FolderOf(parent)) return 0;
    const Folder* folder = ListedFolder(parent);
    return QIdentityProxyModel::rowCount(parent) + (folder ? int(folder->files.size()) : 0);
  }
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    if (FolderOf(parent)) return {};
    const int listed = QIdentityProxyModel::rowCount(parent);
    if (row < listed) return QIdentityProxyModel::index(row, column, parent);
    const Folder* folder = ListedFolder(parent);
    if (!folder || row < 0 || row >= listed + int(folder->files.size()) || column < 0 ||
        column >= columnCount(parent))
      return {};
    return createIndex(row, column, folder);
  }
  QModelIndex parent(const QModelIndex& child) const override {
    if (const Folder* folder = FolderOf(child)) return mapFromSource(QModelIndex(folder->source));
    return QIdentityProxyModel::parent(child);
  }
  QModelIndex sibling(int row, int column, const QModelIndex& index) const override {
    if (FolderOf(index)) return this->index(row, column, parent(index));
    return QIdentityProxyModel::sibling(row, column, index);
  }
  QModelIndex mapToSource(const QModelIndex& index) const override {
    if (FolderOf(index)) return {};
    return QIdentityProxyModel::mapToSource(index);
  }
  bool hasChildren(const QModelIndex& parent = {}) const override {
    return !FolderOf(parent) && QIdentityProxyModel::hasChildren(parent);
  }
  bool canFetchMore(const QModelIndex& parent) const override {
    return !FolderOf(parent) && QIdentityProxyModel::canFetchMore(parent);
  }
  void fetchMore(const QModelIndex& parent) override {
    if (!FolderOf(parent)) QIdentityProxyModel::fetchMore(parent);
  }
  // The detail view's column titles, in the program's language.
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override {
    static constexpr const char* kColumns[] = {N_("Name"), N_("Size"), N_("Type"), N_("Date Modified")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
      return plat::Translate(kColumns[section]);
    return QIdentityProxyModel::headerData(section, orientation, role);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (FolderOf(index)) return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return QIdentityProxyModel::flags(index);
  }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
    if (!FolderOf(index)) {
      // Qt names the type of a folder in English.
      const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
      if (index.column() == 2 && role == Qt::DisplayRole && files && files->isDir(mapToSource(index)))
        return plat::Translate(N_("Folder"));
      return QIdentityProxyModel::data(index, role);
    }
    const UnlistedFile* file = Unlisted(index);
    if (!file) return {};
    if (role == QFileSystemModel::FilePathRole) return FolderOf(index)->path + QLatin1Char('/') + file->name;
    if (role == QFileSystemModel::FileNameRole) return file->name;
    if (role == Qt::DecorationRole && index.column() == 0)
      return QFileIconProvider().icon(file->folder ? QAbstractFileIconProvider::Folder
                                                   : QAbstractFileIconProvider::File);
    if (role == Qt::TextAlignmentRole && index.column() == 1) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
      case 0:
        return file->name;
      case 1:
        return file->folder ? QString() : QLocale::system().formattedDataSize(file->size);
      case 2:
        return file->type;
      default:
        return QLocale::system().toString(file->modified, QLocale::ShortFormat);
    }
  }

 private:
  struct Folder {
    QPersistentModelIndex source;  // the folder in Qt's listing
    QString path;                  // as Qt's listing names it
    std::vector<UnlistedFile> files;
  };

  const Folder* FolderOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    for (const Folder& folder : folders_)
      if (index.internalPointer() == &folder) return &folder;
    return nullptr;
  }

  // The files Qt's listing leaves out in the folder at `parent`, read the first time it is asked for.
  const Folder* ListedFolder(const QModelIndex& parent) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    const QModelIndex source = QIdentityProxyModel::mapToSource(parent);
    if (!files || !source.isValid() || !files->isDir(source)) return nullptr;
    for (const Folder& folder : folders_)
      if (folder.source == source) return &folder;
    const QString path = files->filePath(source);
    folders_.push_back({QPersistentModelIndex(source), path,
                        UnlistedFiles(QFile::encodeName(path).toStdString(), files->nameFilters(),
                                      files->filter().testFlag(QDir::Hidden))});
    return &folders_.back();
  }

  mutable std::deque<Folder> folders_;  // addresses stay: rows point at their folder
};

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

// Qt cannot show or enter a folder whose name is not UTF-8. The dialog enters one through a link of
// its own with the folder's readable name, in a folder of this program's own that only its user may
// read; every path chosen through such a link is told back as the folder's own bytes. The links are
// made as the dialog needs them and removed, never followed, with their folder at the end.
class PrivateFolders {
 public:
  PrivateFolders() = default;
  PrivateFolders(const PrivateFolders&) = delete;
  PrivateFolders& operator=(const PrivateFolders&) = delete;
  ~PrivateFolders() {
    std::error_code error;
    if (!root_.empty()) std::filesystem::remove_all(root_, error);
  }

  // The path of bytes `path` as a path the dialog can show and enter: through a link when one of
  // its folders' names is not UTF-8 (and that folder is there), else as it reads.
  QString Shown(const std::string& path) {
    std::error_code error;
    const std::string real = Real(std::filesystem::absolute(path, error).lexically_normal().string());
    const std::vector<std::string> parts = PathParts(real);
    const auto last =
        std::find_if(parts.rbegin(), parts.rend(), [](const std::string& part) { return !IsUtf8(part); });
    if (last == parts.rend()) return DialogText(path);
    const std::size_t linked = std::size_t(parts.rend() - last);  // the parts up to that folder's
    std::string folder;
    for (std::size_t i = 0; i < linked; ++i) folder += "/" + parts[i];
    const std::optional<std::string> link = LinkTo(folder);
    if (!link) return DialogText(path);
    std::string shown = *link;
    for (std::size_t i = linked; i < parts.size(); ++i) shown += "/" + parts[i];
    return QString::fromStdString(shown);
  }

  // The path of bytes a path the dialog gave stands for: through a link, the linked folder's.
  std::string Real(const std::string& path) const {
    for (const Link& link : links_)
      if (path == link.path || path.starts_with(link.path + "/"))
        return link.folder + path.substr(link.path.size());
    return path;
  }

  // Where the dialog goes instead of `path` when it is one of this program's folders that hold a
  // link (the folder above a folder entered through one), as the dialog can show it.
  std::optional<QString> Instead(const QString& path) {
    const std::optional<std::string> folder = FolderAbove(QFile::encodeName(path).toStdString());
    if (!folder) return {};
    return Shown(*folder);
  }

  // The path the dialog shows as `path` as the user reads it: one through a link as the linked
  // folder's, one of this program's folders as the folder the dialog goes to instead.
  QString Readable(const QString& path) const {
    const std::string bytes = QFile::encodeName(path).toStdString();
    if (const std::optional<std::string> folder = FolderAbove(bytes)) return DialogText(*folder);
    for (const Link& link : links_)
      if (bytes == link.path || bytes.starts_with(link.path + "/")) {
        const std::filesystem::path shown(link.path);
        return DialogText((std::filesystem::path(link.folder).parent_path() / shown.filename()).string() +
                          bytes.substr(link.path.size()));
      }
    return path;
  }

  // Whether `path` is one of this program's, which last only as long as the dialog.
  bool Holds(const QString& path) const {
    const std::string bytes = QFile::encodeName(path).toStdString();
    return !root_.empty() && (bytes == root_ || bytes.starts_with(root_ + "/"));
  }

 private:
  struct Link {
    std::string path;    // the link, named as the folder reads
    std::string folder;  // the folder it leads to
  };

  // For a path of bytes of this program's folders, outside every link, the folder above the linked
  // folder of the link it holds (the last one made, for the folder that holds them all).
  std::optional<std::string> FolderAbove(const std::string& bytes) const {
    if (root_.empty() || links_.empty() || (bytes != root_ && !bytes.starts_with(root_ + "/"))) return {};
    const Link* above = &links_.back();
    for (const Link& link : links_) {
      if (bytes == link.path || bytes.starts_with(link.path + "/")) return {};
      if (bytes == std::filesystem::path(link.path).parent_path().string()) above = &link;
    }
    return std::filesystem::path(above->folder).parent_path().string();
  }

  // The link that leads to `folder`, made when there is none yet; nothing when the folder is not
  // there or no link can be made. Each link has a folder of its own, so that two that read alike
  // do not meet.
  std::optional<std::string> LinkTo(const std::string& folder) {
    for (const Link& link : links_)
      if (link.folder == folder) return link.path;
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return {};
    if (root_.empty()) {
      std::string pattern = QFile::encodeName(QDir::tempPath()).toStdString() + "/mervane-folders-XXXXXX";
      if (!::mkdtemp(pattern.data())) return {};  // made for its user alone
      root_ = pattern;
    }
    // Named as the folder's row in the list of the folder above: its readable name, or where a
    // folder of that name is there, its bytes.
    const std::filesystem::path real(folder);
    std::string name = ReadableText(real.filename().string()).toStdString();
    if (struct stat twin{}; ::lstat((real.parent_path() / name).c_str(), &twin) == 0)
      name = EscapedText(real.filename().string()).toStdString();
    const std::string holder = root_ + "/" + std::to_string(links_.size() + 1);
    const std::string link = holder + "/" + name;
    if (::mkdir(holder.c_str(), 0700) != 0 || ::symlink(folder.c_str(), link.c_str()) != 0) return {};
    links_.push_back({link, folder});
    return link;
  }

  std::string root_;  // made when the first link is needed
  std::vector<Link> links_;
};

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
  ProgramFileDialog(QWidget* parent, const FileDialogRequest& request, bool save, PrivateFolders& folders)
      : QFileDialog(parent, DialogText(request.title), folders.Shown(request.initialFolder),
                    QtFilter(request.filter)),
        folders_(folders),
        given_(GivenPaths(request)),
        extension_(save ? FilterExtension(request.filter) : std::string()) {
    setAcceptMode(save ? AcceptSave : AcceptOpen);
    setFileMode(save ? AnyFile : ExistingFile);
    setOption(DontConfirmOverwrite);  // the File commands ask themselves
    setOption(DontUseNativeDialog);   // the dialog's own list shows every file (CompleteListing)
    listing_ = new CompleteListing(this);
    setProxyModel(listing_);
    for (auto* view : findChildren<QAbstractItemView*>()) {
      if (view->model() != listing_) continue;
      view->installEventFilter(this);
      view->viewport()->installEventFilter(this);
      connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, view] {
        // Qt puts the names of its own files in the name field; these it leaves out.
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        if (rows.size() == 1 && listing_->Unlisted(rows.constFirst()) && NameField() &&
            !NameField()->hasFocus())
          NameField()->setText(listing_->Unlisted(rows.constFirst())->name);
        EnableAcceptForUnlistedFile();
      });
      connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
              [this] { EnableAcceptForUnlistedFile(); });
    }
    if (QLineEdit* name = NameField())
      connect(name, &QLineEdit::textChanged, this, [this] { EnableAcceptForUnlistedFile(); });
    if (QPushButton* button = AcceptButton()) button->installEventFilter(this);
    // The folder above a folder entered through a link is the linked folder's own.
    if (const auto* files = qobject_cast<const QFileSystemModel*>(listing_->sourceModel()))
      links_ << connect(files, &QFileSystemModel::rootPathChanged, this, [this](const QString& path) {
        if (const std::optional<QString> instead = folders_.Instead(path))
          QMetaObject::invokeMethod(
              this, [this, folder = *instead] { setDirectory(folder); }, Qt::QueuedConnection);
      });
    // Look in names a folder entered through a link as the folder's own path reads.
    if (auto* lookIn = findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
      const auto readable = [this, lookIn] {
        for (int row = 0; row < lookIn->count(); ++row)
          if (folders_.Holds(lookIn->itemText(row)))
            lookIn->setItemText(row, folders_.Readable(lookIn->itemText(row)));
      };
      links_ << connect(lookIn->model(), &QAbstractItemModel::dataChanged, this, readable);
      links_ << connect(lookIn->model(), &QAbstractItemModel::rowsInserted, this, readable);
    }
    if (!request.proposedName.empty()) selectFile(ProposalText(request));
    SpeakProgramLanguage();
  }
  ~ProgramFileDialog() override {
    // Qt keeps the folders visited for its next dialogs; the program's own last only as long as this
    // one.
    QStringList history = this->history();
    history.removeIf([this](const QString& folder) { return folders_.Holds(folder); });
    setHistory(history);
    if (folders_.Holds(directory().absolutePath()))
      setDirectory(folders_.Readable(directory().absolutePath()));
    for (const QMetaObject::Connection& link : links_) disconnect(link);  // Qt's own end comes after ours
  }

  const std::string& chosen() const { return chosen_; }

 protected:
  void accept() override {
    const QStringList files = selectedFiles();
    if (files.size() == 1 && !QFileInfo(files.constFirst()).isDir()) {
      const UnlistedFile* unlisted = listing_->UnlistedAt(files.constFirst());
      // A folder Qt's listing leaves out is entered, as Qt enters its own.
      if (unlisted && unlisted->folder) {
        setDirectory(folders_.Shown(folders_.Real(unlisted->path)));
        if (NameField()) NameField()->clear();
        return;
      }
      // A name saved with the extension added is the listed file of that name ("golf" is golf.qzp).
      const auto withExtension = SaveFilePath(files.constFirst().toStdString(), extension_);
      if (!unlisted && acceptMode() == AcceptSave && withExtension)
        unlisted = listing_->UnlistedAt(QString::fromStdString(*withExtension));
      if (unlisted && unlisted->folder) unlisted = nullptr;
      std::optional<std::string> path =
          folders_.Real(unlisted ? unlisted->path : ChosenPathBytes(files.constFirst(), given_));
      if (acceptMode() == AcceptSave) path = SaveFilePath(*path, extension_);
      if (!path) return;  // no name: the dialog stays open, as for an empty one
      chosen_ = std::move(*path);
      // Qt does not know the file, and an open dialog would refuse it.
      if (unlisted) return QDialog::accept();
    }
    QFileDialog::accept();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == AcceptButton() && event->type() == QEvent::EnabledChange) {
      EnableAcceptForUnlistedFile();
      return false;
    }
    // A file Qt's listing leaves out is taken, as Qt takes its own, on a double click or Enter; Qt
    // itself would take its row for the computer's top.
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    if (!view) view = qobject_cast<QAbstractItemView*>(watched->parent());
    if (!view) return false;
    const bool activated =
        event->type() == QEvent::MouseButtonDblClick ||
        (event->type() == QEvent::MouseButtonRelease &&
         view->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, view)) ||
        (event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter));
    if (!activated || !listing_->Unlisted(view->currentIndex())) return false;
    NameField()->setText(listing_->Unlisted(view->currentIndex())->name);
    accept();
    return true;
  }

 private:
  // The proposed path or name as the dialog shows it: a file the list shows under a name of its own
  // (its name is not UTF-8, and maybe a UTF-8 name reads alike) is proposed under that name, so that
  // taking the proposal takes that file; its folder is given as the dialog can enter it.
  QString ProposalText(const FileDialogRequest& request) const {
    const std::filesystem::path proposed(request.proposedName);
    const std::string name = proposed.filename().string();
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(request.initialFolder, error) / proposed;
    QString text = DialogText(name);
    const auto* files = qobject_cast<const QFileSystemModel*>(listing_->sourceModel());
    if (!IsUtf8(name) && files)
      for (const UnlistedFile& unlisted : UnlistedFiles(file.parent_path().string(), files->nameFilters(),
                                                        files->filter().testFlag(QDir::Hidden)))
        if (!unlisted.folder && std::filesystem::path(unlisted.path).filename() == name) text = unlisted.name;
    if (!proposed.has_parent_path()) return text;
    QString folder = folders_.Shown(file.parent_path().string());
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + text;
  }
  QLineEdit* NameField() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
  QPushButton* AcceptButton() const {
    const auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!buttons) return nullptr;
    for (QAbstractButton* button : buttons->buttons())
      if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
        return qobject_cast<QPushButton*>(button);
    return nullptr;
  }
  // The dialog's texts in the program's language: Qt's own are English.
  void SpeakProgramLanguage() {
    setLabelText(LookIn, plat::Translate(N_("Look in:")));
    setLabelText(FileName, plat::Translate(N_("File &name:")));
    setLabelText(FileType, plat::Translate(N_("Files of type:")));
    setLabelText(Accept, AcceptText());
    setLabelText(Reject, plat::Translate(N_("Cancel")));
    static constexpr struct {
      const char* button;
      const char* text;
    } kTools[] = {{"backButton", N_("Back")},
                  {"forwardButton", N_("Forward")},
                  {"toParentButton", N_("Parent Directory")},
                  {"newFolderButton", N_("Create New Folder")},
                  {"listModeButton", N_("List View")},
                  {"detailModeButton", N_("Detail View")}};
    for (const auto& tool : kTools)
      if (auto* button = findChild<QToolButton*>(QLatin1String(tool.button))) {
        button->setToolTip(plat::Translate(tool.text));
        button->setAccessibleName(plat::Translate(tool.text));
      }
    // The place for the whole file system, in the list of places.
    const auto* files = qobject_cast<const QFileSystemModel*>(listing_->sourceModel());
    if (auto* places = findChild<QListView*>(QStringLiteral("sidebar")); places && files)
      if (auto* items = qobject_cast<QStandardItemModel*>(places->model()))
        for (int row = 0; row < items->rowCount(); ++row)
          if (items->item(row)->text() == files->myComputer().toString())
            items->item(row)->setText(plat::Translate(N_("Computer")));
    // A save dialog on a folder offers to open it, in Qt's English: after Qt's own update, in ours.
    if (QLineEdit* name = NameField())
      connect(name, &QLineEdit::textChanged, this, [this] {
        QPushButton* button = AcceptButton();
        if (button && button->text() != AcceptText()) button->setText(plat::Translate(N_("&Open")));
      });
  }
  QString AcceptText() const {
    return plat::Translate(acceptMode() == AcceptSave ? N_("&Save") : N_("&Open"));
  }
  // Qt disables the accept button for a name it cannot find in its own listing, and offers to open
  // only its own folders.
  void EnableAcceptForUnlistedFile() {
    QPushButton* button = AcceptButton();
    const UnlistedFile* named =
        button && NameField()
            ? listing_->UnlistedAt(directory().absolutePath() + QLatin1Char('/') + NameField()->text())
            : nullptr;
    if (!named) return;
    if (!button->isEnabled()) button->setEnabled(true);
    if (named->folder && button->text() != plat::Translate(N_("&Open")))
      button->setText(plat::Translate(N_("&Open")));
  }

  PrivateFolders& folders_;
  QList<QMetaObject::Connection> links_;  // to the folders through links
  std::vector<std::string> given_;
  std::string extension_;
  std::string chosen_;
  CompleteListing* listing_ = nullptr;
};

}  // namespace

std::optional<std::string> SaveFilePath(const std::string& chosen, const std::string& extension) {
  const auto separator = chosen.rfind('/');
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  std::string path = chosen;
  while (path.size() > nameStart && path.back() == '.') path.pop_back();
  const std::string name = path.substr(nameStart);
  if (DialogText(name).trimmed().isEmpty()) return std::nullopt;
  // Any other ending is part of the name ("Golf 1.6 TDI", "v2.1"): only the extension itself makes
  // it a file the open dialog lists.
  const QString ending = QStringLiteral(".") + DialogText(extension);
  if (!extension.empty() && !DialogText(name).endsWith(ending, Qt::CaseInsensitive)) path += "." + extension;
  return path;
}

std::string ChosenPathBytes(const QString& chosen, const std::vector<std::string>& given) {
  const QStringList chosenParts = chosen.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  std::vector<std::string> best;
  for (const std::string& path : given) {
    const std::vector<std::string> parts = PathParts(path);
    std::size_t same = 0;
    std::string prefix;
    while (same < parts.size() && same < std::size_t(chosenParts.size()) &&
           DialogText(parts[same]) == chosenParts[qsizetype(same)]) {
      // A name in UTF-8 that reads the same and is there is the one chosen: the dialog can show it.
      const std::string typed = prefix + "/" + chosenParts[qsizetype(same)].toStdString();
      std::error_code error;
      if (!IsUtf8(parts[same]) && std::filesystem::exists(typed, error)) break;
      prefix += "/" + parts[same];
      ++same;
    }
    if (same > best.size()) best.assign(parts.begin(), parts.begin() + std::ptrdiff_t(same));
  }
  std::string bytes;
  for (std::size_t i = 0; i < std::size_t(chosenParts.size()); ++i)
    bytes += "/" + (i < best.size() ? best[i] : chosenParts[qsizetype(i)].toStdString());
  return bytes.empty() ? std::string("/") : bytes;
}

std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogRequest& request, bool save) {
  PrivateFolders folders;  // outlives the dialog, which looks at its folders until it is gone
  ProgramFileDialog dialog(parent, request, save, folders);
  if (dialog.exec() != QDialog::Accepted || dialog.chosen().empty()) return std::nullopt;
  return dialog.chosen();
}

QString ReadableText(const std::string& bytes) {
  QString text;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80         ? 1
                               : (lead >> 5) == 6  ? 2
                               : (lead >> 4) == 14 ? 3
                               : (lead >> 3) == 30 ? 4
                                                   : 0;
    if (length > 0 && i + length <= bytes.size() && IsUtf8(bytes.substr(i, length))) {
      text += QString::fromStdString(bytes.substr(i, length));
      i += length;
      continue;
    }
    // Most likely a name from an older system in Latin-1: its letters read as such.
    text += lead >= 0xA0 ? QChar(lead) : QChar(QChar::ReplacementCharacter);
    ++i;
  }
  return text;
}
