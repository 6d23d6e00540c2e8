#include "framework/page_scripts.h"

#include <nlohmann/json.hpp>

#include "framework/page_scripts/texts.h"

namespace framework {

QString ipc_script(std::string_view invoke_key, const QString& web_channel_source) {
    // dump() escapes quotes, backslashes and control characters, so the key can never end the literal.
    const std::string key_literal = nlohmann::json(std::string(invoke_key)).dump();
    QString script = QStringLiteral("(function () {\n'use strict';\nconst KEY = ");
    script += QString::fromStdString(key_literal);
    script += QStringLiteral(";\n");
    // The web channel's client library stays inside this closure, invisible to the page.
    script += web_channel_source;
    // Line breaks around the body, whose first and last lines may be comments.
    script += QStringLiteral("\n");
    script += QString::fromUtf8(kBridgeScript.data(), static_cast<qsizetype>(kBridgeScript.size()));
    script += QStringLiteral("\n})();\n");
    return script;
}

QString opener_script() {
    return QString::fromUtf8(kOpenerScript.data(), static_cast<qsizetype>(kOpenerScript.size()));
}

}  // namespace framework
