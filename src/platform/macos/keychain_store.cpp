// macOS secret store: reads and deletes through the `security` tool, writes through the keychain interface
// in process. A write deletes the existing item and adds a new one: updating in place would keep the old
// item's access list, and items from earlier versions may be open to every application. The new item gets
// the keychain's default access (it trusts this program only). The secret never becomes an argument.

#include <memory>
#include <string>
#include <type_traits>

#include <CoreFoundation/CoreFoundation.h>
#include <Security/Security.h>

#include "platform/secret_store.h"
#include "platform/security_tool.h"

namespace platform {

namespace {

struct CfRelease {
    void operator()(CFTypeRef object) const {
        if (object != nullptr) {
            CFRelease(object);
        }
    }
};
template <class T>
using CfPtr = std::unique_ptr<std::remove_pointer_t<T>, CfRelease>;

CfPtr<CFStringRef> cf_string(std::string_view text) {
    return CfPtr<CFStringRef>(
        CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                                static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false));
}

std::string to_utf8(CFStringRef text) {
    if (text == nullptr) {
        return {};
    }
    const CFIndex length = CFStringGetLength(text);
    const CFIndex capacity = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
    std::string out(static_cast<std::size_t>(capacity), '\0');
    if (!CFStringGetCString(text, out.data(), capacity, kCFStringEncodingUTF8)) {
        return {};
    }
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

SecretStoreError keychain_failure(OSStatus status) {
    CfPtr<CFStringRef> message(SecCopyErrorMessageString(status, nullptr));
    std::string text = to_utf8(message.get());
    if (text.empty()) {
        text = "keychain error " + std::to_string(status);
    }
    return SecretStoreError::refused(std::move(text));
}

CfPtr<CFMutableDictionaryRef> item_query(CFStringRef service, CFStringRef account) {
    CfPtr<CFMutableDictionaryRef> query(CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(query.get(), kSecClass, kSecClassGenericPassword);
    CFDictionarySetValue(query.get(), kSecAttrService, service);
    CFDictionarySetValue(query.get(), kSecAttrAccount, account);
    return query;
}

std::expected<void, SecretStoreError> write_item(std::string_view service, std::string_view account,
                                                 std::string_view secret) {
    auto cf_service = cf_string(service);
    auto cf_account = cf_string(account);
    if (!cf_service || !cf_account) {
        return std::unexpected(keychain_failure(errSecParam));
    }
    auto query = item_query(cf_service.get(), cf_account.get());
    if (OSStatus status = SecItemDelete(query.get());
        status != errSecSuccess && status != errSecItemNotFound) {
        return std::unexpected(keychain_failure(status));
    }
    CfPtr<CFDataRef> data(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(secret.data()),
                                       static_cast<CFIndex>(secret.size())));
    if (!data) {
        return std::unexpected(keychain_failure(errSecAllocate));
    }
    // No kSecAttrAccess: the keychain's default access trusts only the program that adds the item.
    CFDictionarySetValue(query.get(), kSecValueData, data.get());
    if (OSStatus status = SecItemAdd(query.get(), nullptr); status != errSecSuccess) {
        return std::unexpected(keychain_failure(status));
    }
    return {};
}

}  // namespace

std::unique_ptr<SecretStore> make_secret_store() {
    return std::make_unique<security_tool::SecurityToolStore>(write_item);
}

}  // namespace platform
