#include "platform/qt/IniSettingsStore.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace plat {
namespace {

class IniSettingsStore : public SettingsStore {
 public:
  IniSettingsStore(std::unique_ptr<QSettings> settings, const std::string& group)
      : settings_(std::move(settings)), group_(QString::fromStdString(group)) {}

  OpenResult Open() override {
    settings_->sync();  // picks up the file as it is on disk now
    if (settings_->status() != QSettings::NoError) return OpenResult::Failed;
    if (settings_->childGroups().contains(group_)) {
      return settings_->isWritable() ? OpenResult::Opened : OpenResult::Failed;
    }
    return settings_->isWritable() ? OpenResult::Created : OpenResult::Failed;
  }

  std::optional<std::string> Value(const std::string& name) override {
    const QString key = group_ + "/" + QString::fromStdString(name);
    if (!settings_->contains(key)) return std::nullopt;
    const QVariant value = settings_->value(key);
    // A hand-edited value with an unquoted comma reads back as a list; it is still one text.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(",").toStdString();
    if (!value.canConvert<QString>()) return std::nullopt;
    return value.toString().toStdString();
  }

  bool WriteValues(const std::vector<std::pair<std::string, std::string>>& values) override {
    if (!settings_->isWritable()) return false;
    settings_->beginGroup(group_);
    for (const auto& [name, text] : values)
      settings_->setValue(QString::fromStdString(name), QString::fromStdString(text));
    settings_->endGroup();
    settings_->sync();  // QSettings replaces the file through a temporary file
    return settings_->status() == QSettings::NoError;
  }

 private:
  std::unique_ptr<QSettings> settings_;
  QString group_;
};

}  // namespace

std::unique_ptr<SettingsStore> MakeUserSettingsStore(const std::string& organisation,
                                                     const std::string& application,
                                                     const std::string& group) {
  return std::make_unique<IniSettingsStore>(
      std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                  QString::fromStdString(organisation), QString::fromStdString(application)),
      group);
}

std::unique_ptr<SettingsStore> MakeIniSettingsStore(const std::string& filePath, const std::string& group) {
  return std::make_unique<IniSettingsStore>(
      std::make_unique<QSettings>(QString::fromStdString(filePath), QSettings::IniFormat), group);
}

}  // namespace plat
