/*
 * Looks up a command by name, runs its body, and turns the outcome into an answer on the call's
 * responder. A sync body runs inside dispatch, while an async one is spawned on the executor and
 * answered from its completion handler. Both paths end in deliver, or in deliver_internal_error
 * when something throws, so exceptions from a body become rejections.
 */
#include "runtime/dispatcher.h"

#include <exception>
#include <utility>

#include <boost/asio/co_spawn.hpp>

#include "runtime/dispatch_texts.h"
#include "runtime/invocation.h"
#include "runtime/json.h"

namespace runtime {

namespace {

// Quotes and escapes the text, since a rejection carries JSON.
std::string json_string(std::string_view text) {
    return json::dump(nlohmann::json(text));
}

}  // namespace

void deliver(const CommandResponder& responder, Answer answer, std::string_view module,
             const Recorder& record) {
    if (answer) {
        responder.resolve(std::move(*answer).take_text());
        return;
    }
    const Failure& failure = answer.error();
    // An entry is written only if the failure asks for one, the row names a module and a recorder
    // is set; the caller is rejected either way.
    if (failure.record && !module.empty() && record) {
        record(*failure.record, module);
    }
    responder.reject(json_string(failure.text));
}

void deliver_internal_error(const CommandResponder& responder, std::string_view module,
                            const Recorder& record) {
    // The exception may have come after an answer was given, and a second one must not follow.
    if (responder.answered()) {
        return;
    }
    if (record) {
        // Unlike deliver, a row without a module is still recorded, under kModule.
        record(texts::kInternalError, module.empty() ? kModule : module);
    }
    responder.reject(json_string(texts::kInternalError));
}

Dispatcher::Dispatcher(std::vector<CommandRow> rows, AppHandle& app, Recorder record,
                       boost::asio::any_io_executor async_executor)
    : rows_(std::move(rows)), app_(app), record_(std::move(record)), executor_(std::move(async_executor)) {
    by_name_.reserve(rows_.size());
    // The index stores pointers into rows_, so rows_ must not grow or be reordered afterwards.
    for (const auto& row : rows_) {
        by_name_.emplace(row.name, &row);
    }
}

const CommandRow* Dispatcher::find(std::string_view name) const {
    const auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

// False means only that the name is unknown; the call has been answered with a rejection by then.
// A command that fails still gives true.
bool Dispatcher::dispatch(CommandCall call) {
    const CommandRow* row = find(call.name);
    if (row == nullptr) {
        call.responder.reject(json_string(texts::command_not_found(call.name)));
        return false;
    }
    if (row->mode() == CommandMode::sync) {
        run_sync(*row, std::move(call));
    } else {
        run_async(*row, std::move(call));
    }
    return true;
}

void Dispatcher::run_sync(const CommandRow& row, CommandCall call) {
    try {
        Invocation invocation(std::move(call.name), call.payload, app_, record_);
        deliver(call.responder, row.sync(invocation), row.module, record_);
    } catch (...) {
        deliver_internal_error(call.responder, row.module, record_);
    }
}

void Dispatcher::run_async(const CommandRow& row, CommandCall call) {
    // The completion handler keeps this reference to the member, so the dispatcher must outlive
    // the commands it has spawned.
    const Recorder& record = record_;
    const std::string_view module = row.module;
    CommandResponder responder = call.responder;
    try {
        Invocation invocation(std::move(call.name), call.payload, app_, record_);
        boost::asio::co_spawn(executor_, row.async(std::move(invocation)),
                              [responder, module, &record](const std::exception_ptr& error, Answer answer) {
                                  // With an exception set, the answer is just a placeholder and is
                                  // not looked at.
                                  if (error) {
                                      deliver_internal_error(responder, module, record);
                                      return;
                                  }
                                  // Without this, a throw while answering would escape into the
                                  // thread that runs the executor.
                                  try {
                                      deliver(responder, std::move(answer), module, record);
                                  } catch (...) {
                                      deliver_internal_error(responder, module, record);
                                  }
                              });
    } catch (...) {
        deliver_internal_error(responder, module, record);
    }
}

}  // namespace runtime
