// Scope guard for host suites: acquired by name and version, always released, failures become host errors
#pragma once

#include "AE_Effect.h"
#include "SPBasic.h"
#include "core/host_error.h"

namespace vesk {

// Owns one host suite for a scope: acquired through the basic suite by name and
// version, released on every way out. A missing basic suite, a failed
// acquisition or a null suite raises PF_Err_INVALID_CALLBACK.
template <typename Suite>
class SuiteGuard {
public:
    SuiteGuard(SPBasicSuite* basic, const char* name, int32_t version) : basic_(basic), name_(name), version_(version) {
        if (basic_ == nullptr || basic_->AcquireSuite == nullptr || basic_->ReleaseSuite == nullptr)
            throwHostError(PF_Err_INVALID_CALLBACK);
        const void* suite = nullptr;
        if (basic_->AcquireSuite(name_, version_, &suite) != kSPNoError) throwHostError(PF_Err_INVALID_CALLBACK);
        if (suite == nullptr) {
            // Acquired, but unusable: give it back so the host's count stays balanced.
            basic_->ReleaseSuite(name_, version_);
            throwHostError(PF_Err_INVALID_CALLBACK);
        }
        suite_ = static_cast<const Suite*>(suite);
    }
    ~SuiteGuard() { basic_->ReleaseSuite(name_, version_); }
    SuiteGuard(const SuiteGuard&) = delete;
    SuiteGuard& operator=(const SuiteGuard&) = delete;

    const Suite* operator->() const { return suite_; }
    const Suite& get() const { return *suite_; }

private:
    SPBasicSuite* basic_;
    const char* name_;
    int32_t version_;
    const Suite* suite_ = nullptr;
};

// The same, for callers that carry on without the suite when it is missing.
template <typename Suite>
class OptionalSuite {
public:
    OptionalSuite(SPBasicSuite* basic, const char* name, int32_t version)
        : basic_(basic), name_(name), version_(version) {
        if (basic_ == nullptr || basic_->AcquireSuite == nullptr || basic_->ReleaseSuite == nullptr) return;
        const void* suite = nullptr;
        if (basic_->AcquireSuite(name_, version_, &suite) != kSPNoError) return;
        if (suite == nullptr) {
            basic_->ReleaseSuite(name_, version_);
            return;
        }
        suite_ = static_cast<const Suite*>(suite);
    }
    ~OptionalSuite() {
        if (suite_ != nullptr) basic_->ReleaseSuite(name_, version_);
    }
    OptionalSuite(const OptionalSuite&) = delete;
    OptionalSuite& operator=(const OptionalSuite&) = delete;

    explicit operator bool() const { return suite_ != nullptr; }
    const Suite* operator->() const { return suite_; }

private:
    SPBasicSuite* basic_;
    const char* name_;
    int32_t version_;
    const Suite* suite_ = nullptr;
};

}  // namespace vesk
