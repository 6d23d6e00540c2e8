#pragma once
// The program's whole command table behind a real dispatcher, over the test objects: the fixture of the
// tests that call commands as the page does.

#include <string>

#include <gtest/gtest.h>

#include "lib/command_table.h"
#include "runtime/command/dispatcher.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/io_thread.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace commands_test {

class CommandTable : public ::testing::Test {
  protected:
    // A call that must be answered before dispatch returns.
    test_support::CallProbe::Reply answered_at_once(const std::string& name, const std::string& args = "{}") {
        return test_support::call_answered_at_once(dispatcher_, name, args);
    }
    // A call answered from a task on the io thread.
    test_support::CallProbe::Reply answered(const std::string& name, const std::string& args = "{}") {
        return test_support::call_and_wait(dispatcher_, name, args);
    }

    test_support::TempHome home_;
    test_support::IoThread io_;
    test_support::FakeApp app_;
    test_support::TestObjects objects_;
    test_support::RecordLog& log_ = objects_.log;
    const lib::LongLived long_lived_ = objects_.long_lived();
    runtime::Dispatcher dispatcher_{lib::command_rows(long_lived_), app_, long_lived_.record, io_.executor()};
    test_support::IoThread::Running running_ = io_.start({objects_.reach()});
};

}  // namespace commands_test
