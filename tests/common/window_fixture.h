#pragma once
// The main window on screen, made when a test first asks for it, with a settings file of its
// own and every message it would show taken down instead.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/bytes.h"
#include "platform/settings_path.h"
#include "tests/common/editor_lines.h"
#include "tests/common/unprivileged.h"
#include "ui/AppErrors.h"
#include "ui/Main.h"
#include "ui/RunHost.h"

namespace quelbrin::test {

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    quelbrin::UseSettingsFile(ini_);
    quelbrin::SetMessageHandler([this](quelbrin::MessageKind kind, const QString& text) {
      messages_.push_back({kind, text});
    });
  }
  void TearDown() override {
    quelbrin::SetMessageHandler({});
    if (form_) {
      form_->hide();
      form_.reset();
    }
    quelbrin::UseSettingsFile({});
  }
  TMainForm& Form() {
    if (!form_) {
      form_ = std::make_unique<TMainForm>();
      form_->show();
      QApplication::processEvents();
    }
    return *form_;
  }
  // The window with an input and an output of its own, to be kept, and no message taken yet.
  TMainForm& Kept() {
    TMainForm& form = Form();
    SetInput(form, {"kept"});
    form.InputTxtChange();
    form.Host().ClearOutput();
    form.Host().AppendOutput("output", 0);
    messages_.clear();
    return form;
  }

  const TempFolder folder_;
  const std::string ini_ = folder_ / "quelbrin.ini";
  std::unique_ptr<TMainForm> form_;
  std::vector<std::pair<quelbrin::MessageKind, QString>> messages_;
};

}  // namespace quelbrin::test
