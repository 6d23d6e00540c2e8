/*
 * Takes a page call from the name lookup to its reply. The row's mode decides whether the body
 * runs at once or as a detached coroutine; both paths end in deliver, and an exception on either
 * goes to deliver_internal_error.
 */
#include "lib/dispatcher.h"

#include <exception>
#include <utility>

#include <boost/asio/co_spawn.hpp>

#include "lib/dispatch_texts.h"
#include "lib/invocation.h"
#include "runtime/json.h"

namespace lib {

namespace {

std::string json_string(std::string_view text) {
    return runtime::json::dump(nlohmann::json(text));
}

}  // namespace

void deliver(const runtime::CommandResponder& responder, const Answer& answer, std::string_view module,
             const Services& services) {
    if (answer) {
        responder.resolve(runtime::json::dump(*answer));
        return;
    }
    const Failure& failure = answer.error();
    // Recording needs a code, a module text and a recorder that is set. The page gets its
    // rejection whether or not the failure is recorded.
    if (failure.record && !module.empty() && services.record) {
        services.record(*failure.record, module);
    }
    responder.reject(json_string(failure.text));
}

void deliver_internal_error(const runtime::CommandResponder& responder, std::string_view module,
                            const Services& services) {
    // The exception may come after the reply went out, for example from later work in deliver.
    // Then the page gets no second reply and nothing is recorded.
    if (responder.answered()) {
        return;
    }
    if (services.record) {
        services.record(texts::internal_error, module.empty() ? dispatcher_module : module);
    }
    responder.reject(json_string(texts::internal_error));
}

Dispatcher::Dispatcher(std::span<const CommandEntry> table, AppHandle& app, const Services& services,
                       boost::asio::any_io_executor async_executor)
    : app_(app), services_(services), executor_(std::move(async_executor)) {
    by_name_.reserve(table.size());
    for (const auto& entry : table) {
        // The map points into the table, so the table must outlive the dispatcher. Of two entries
        // with the same name, emplace keeps the first.
        by_name_.emplace(entry.name, &entry);
    }
}

const CommandEntry* Dispatcher::find(std::string_view name) const {
    const auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

bool Dispatcher::dispatch(runtime::CommandCall call) {
    const CommandEntry* entry = find(call.name);
    if (entry == nullptr) {
        call.responder.reject(json_string(texts::command_not_found(call.name)));
        return false;
    }
    if (entry->mode() == Mode::sync) {
        run_sync(*entry, std::move(call));
    } else {
        run_async(*entry, std::move(call));
    }
    return true;
}

void Dispatcher::run_sync(const CommandEntry& entry, runtime::CommandCall call) {
    try {
        Invocation invocation(std::move(call.name), call.payload, app_, services_);
        deliver(call.responder, entry.sync(invocation), entry.module, services_);
    } catch (...) {
        deliver_internal_error(call.responder, entry.module, services_);
    }
}

void Dispatcher::run_async(const CommandEntry& entry, runtime::CommandCall call) {
    const Services& services = services_;
    const std::string_view module = entry.module;
    // Copied because the completion handler runs after `call` is gone. The handler also holds the
    // services by reference and the module text as a view.
    runtime::CommandResponder responder = call.responder;
    try {
        Invocation invocation(std::move(call.name), call.payload, app_, services_);
        // The surrounding catch covers only what throws before the task is handed over; an
        // exception inside the body reaches the handler as `error`.
        boost::asio::co_spawn(executor_, entry.async(std::move(invocation)),
                              [responder, module, &services](std::exception_ptr error, Answer answer) {
                                  if (error) {
                                      deliver_internal_error(responder, module, services);
                                      return;
                                  }
                                  // An exception that left this handler would come out in the
                                  // thread that runs the executor, so it is turned into a reply
                                  // here.
                                  try {
                                      deliver(responder, answer, module, services);
                                  } catch (...) {
                                      deliver_internal_error(responder, module, services);
                                  }
                              });
    } catch (...) {
        deliver_internal_error(responder, module, services);
    }
}

}  // namespace lib
