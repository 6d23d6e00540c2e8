// The mDNS responder on macOS: the system's DNS-SD service. Registration is synchronous; the system
// responder answers queries, so no thread of ours runs, and deallocating the reference withdraws the
// service at once.

#include <string>

#include <arpa/inet.h>
#include <dns_sd.h>

#include "platform/mdns.h"

namespace platform {

namespace {

std::string dns_sd_error(DNSServiceErrorType error) {
    return "DNS-SD error " + std::to_string(error);
}

std::string without_trailing_dot(std::string text) {
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

class DnsSdResponder final : public MdnsResponder {
  public:
    DnsSdResponder() = default;
    ~DnsSdResponder() override { shut_down(); }

    // The system's responder answers the registration at once; with no thread here reading its later
    // replies, `outcome` is never called.
    std::expected<void, std::string> announce(const MdnsService& service, MdnsOutcome /*outcome*/) override {
        TXTRecordRef txt;
        TXTRecordCreate(&txt, 0, nullptr);
        for (const auto& [key, value] : service.txt) {
            TXTRecordSetValue(&txt, key.c_str(), static_cast<std::uint8_t>(value.size()), value.data());
        }
        // The registration type without the domain ("_lumenhaven._tcp"); the host name is ours.
        std::string type = without_trailing_dot(service.type);
        if (type.ends_with(".local")) {
            type.resize(type.size() - 6);
        }
        const DNSServiceErrorType error =
            DNSServiceRegister(&ref_, 0, kDNSServiceInterfaceIndexAny, service.instance_name.c_str(),
                               type.c_str(), nullptr, service.host_name.c_str(), htons(service.port),
                               TXTRecordGetLength(&txt), TXTRecordGetBytesPtr(&txt), nullptr, nullptr);
        TXTRecordDeallocate(&txt);
        if (error != kDNSServiceErr_NoError) {
            ref_ = nullptr;
            return std::unexpected(dns_sd_error(error));
        }
        return {};
    }

    void shut_down() override {
        if (ref_ != nullptr) {
            DNSServiceRefDeallocate(ref_);
            ref_ = nullptr;
        }
    }

  private:
    DNSServiceRef ref_ = nullptr;
};

class DnsSdProvider final : public MdnsProvider {
  public:
    std::expected<std::unique_ptr<MdnsResponder>, std::string> make_responder() override {
        return std::make_unique<DnsSdResponder>();
    }
};

}  // namespace

std::unique_ptr<MdnsProvider> system_mdns(std::function<void(std::string_view)> /*log_error*/) {
    return std::make_unique<DnsSdProvider>();
}

}  // namespace platform
