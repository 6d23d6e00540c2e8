/*
 * Looks a call up by name, wraps it in an Invocation, runs the row's body and turns the outcome
 * into a reply. A sync body runs in place; an async one is wrapped in a task that answers when the
 * body ends and is handed to the task group. Results and failures leave through deliver,
 * exceptions through deliver_internal_error. The name index points into the row list, so the rows
 * must be in place before it is built.
 */
#include "runtime/command/dispatcher.h"

#include <exception>
#include <string>
#include <utility>

#include <boost/asio/this_coro.hpp>

#include "runtime/command/dispatch_texts.h"
#include "runtime/command/invocation.h"
#include "runtime/text/json.h"

namespace runtime {

namespace {

namespace asio = boost::asio;

std::string json_string(std::string_view text) {
    return json::dump(nlohmann::json(text));
}

// The task of one async call: answers it once `work` ends, however it ends. A task that its group stopped
// is answered without a record, also when its body returned the failure that the stop caused (a cancelled
// request) rather than throwing. It holds copies of what it needs, since a stopped task may still resume
// after the dispatcher is gone.
asio::awaitable<void> answer_when_done(asio::awaitable<Answer> work, CommandResponder responder,
                                       std::string module, Recorder record) {
    // A coroutine may not co_await inside a catch handler, so the handler only sets this flag and
    // the cancellation state is read after it.
    bool escaped = false;
    try {
        Answer answer = co_await std::move(work);
        const auto state = co_await asio::this_coro::cancellation_state;
        // Only a failure is replaced when the task was stopped; a success that finished anyway
        // still goes to the page.
        if (!answer && state.cancelled() != asio::cancellation_type::none) {
            deliver_internal_error(responder, module, Recorder{});
        } else {
            deliver(responder, std::move(answer), module, record);
        }
    } catch (...) {
        escaped = true;
    }
    if (escaped) {
        const auto state = co_await asio::this_coro::cancellation_state;
        const bool stopped = state.cancelled() != asio::cancellation_type::none;
        deliver_internal_error(responder, module, stopped ? Recorder{} : record);
    }
}

}  // namespace

void deliver(const CommandResponder& responder, Answer answer, std::string_view module,
             const Recorder& record) {
    if (answer) {
        responder.resolve(std::move(*answer).take_text());
        return;
    }
    const Failure& failure = answer.error();
    // Refusals carry no code and go straight to the reject; a failure with a code is logged before
    // the page hears of it.
    if (failure.record && !module.empty() && record) {
        record(*failure.record, module);
    }
    responder.reject(json_string(failure.text));
}

void deliver_internal_error(const CommandResponder& responder, std::string_view module,
                            const Recorder& record) {
    // The exception may have come from sending the answer itself; then the call's one reply is
    // spent, and nothing is recorded either.
    if (responder.answered()) {
        return;
    }
    if (record) {
        // Unlike an ordinary failure, an exception is logged even for a row without a module text,
        // under "commands".
        record(texts::kInternalError, module.empty() ? kModule : module);
    }
    responder.reject(json_string(texts::kInternalError));
}

Dispatcher::Dispatcher(std::vector<CommandRow> rows, AppHandle& app, Recorder record, TaskGroup& tasks)
    : rows_(std::move(rows)), app_(app), record_(std::move(record)), tasks_(tasks) {
    index_rows();
}

// What escapes a task is answered inside it, so the group has nothing to report.
Dispatcher::Dispatcher(std::vector<CommandRow> rows, AppHandle& app, Recorder record,
                       boost::asio::any_io_executor executor)
    : rows_(std::move(rows)),
      app_(app),
      record_(std::move(record)),
      own_tasks_(std::make_unique<TaskGroup>(
          std::move(executor), [](const std::exception_ptr&) {}, "commands")),
      tasks_(*own_tasks_) {
    index_rows();
}

void Dispatcher::index_rows() {
    by_name_.reserve(rows_.size());
    for (const auto& row : rows_) {
        // An existing entry is kept by emplace, so of two rows with the same name the first is the
        // one called.
        by_name_.emplace(row.name, &row);
    }
}

const CommandRow* Dispatcher::find(std::string_view name) const {
    const auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

// True says only that the name was known; a command that failed also gives true.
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
    const std::string_view module = row.module;
    // The task takes its own copy, and this one stays here to answer when the spawn is refused or
    // something throws.
    CommandResponder responder = call.responder;
    try {
        Invocation invocation(std::move(call.name), call.payload, app_, record_);
        auto work = row.async(std::move(invocation));
        if (!tasks_.spawn(answer_when_done(std::move(work), responder, std::string(module), record_))) {
            deliver_internal_error(responder, module, Recorder{});
        }
    } catch (...) {
        deliver_internal_error(responder, module, record_);
    }
}

}  // namespace runtime
