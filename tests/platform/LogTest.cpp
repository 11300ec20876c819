/*
 * Checks that plat::Log hands category, level and message to whatever sink SetLogSink installed,
 * and that an empty sink detaches it. The Qt sink turns each call into a Qt message under the
 * named category, or under the module's root category when the name is unknown. Its output is
 * captured by swapping in a Qt message handler for the length of the test.
 */
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/qt/QtLogSink.h"

namespace {

struct QtMessage {
  QtMsgType type;
  std::string category;
  std::string text;
};

// Kept at file scope because a Qt message handler is a plain function pointer and cannot capture a
// local.
std::vector<QtMessage> qtMessages;

void CollectQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // The context's category may be null, so it is stored as an empty string instead.
  qtMessages.push_back({type, context.category ? context.category : "", text.toStdString()});
}

}  // namespace

TEST(Log, GoesToTheInstalledSinkUntilItIsTakenAway) {
  std::vector<std::string> lines;
  plat::SetLogSink([&](std::string_view category, plat::LogLevel level, std::string_view message) {
    // The level is cast to int, so Warning shows up as 2 in the expected line.
    lines.push_back(std::string(category) + "/" + std::to_string(static_cast<int>(level)) + "/" +
                    std::string(message));
  });
  plat::Log(plat::kLogLink, plat::LogLevel::Warning, "no answer");
  // An empty function removes the sink, so the next message never reaches the vector.
  plat::SetLogSink({});
  plat::Log(plat::kLogLink, plat::LogLevel::Warning, "to stderr");
  EXPECT_EQ(lines, (std::vector<std::string>{"mervane.link/2/no answer"}));
}

TEST(Log, TheQtSinkWritesIntoTheModulesCategory) {
  qtMessages.clear();
  // Turns on every category under the module's prefix so none of them is filtered out before
  // reaching the handler.
  QLoggingCategory::setFilterRules(QStringLiteral("mervane.*=true"));
  const QtMessageHandler previous = qInstallMessageHandler(CollectQtMessage);
  plat::InstallQtLogSink();
  plat::Log(plat::kLogLink, plat::LogLevel::Warning, "link lost");
  plat::Log("mervane.other", plat::LogLevel::Error, "other");
  plat::SetLogSink({});
  // The previous handler and the default filter rules are restored so later tests log normally.
  qInstallMessageHandler(previous);
  QLoggingCategory::setFilterRules(QString());

  ASSERT_EQ(qtMessages.size(), 2u);
  EXPECT_EQ(qtMessages[0].type, QtWarningMsg);
  EXPECT_EQ(qtMessages[0].category, "mervane.link");
  EXPECT_EQ(qtMessages[0].text, "link lost");
  EXPECT_EQ(qtMessages[1].type, QtCriticalMsg);
  // A category name the sink does not know falls back to the module's root category, and Error
  // becomes a critical message.
  EXPECT_EQ(qtMessages[1].category, "mervane");
}
