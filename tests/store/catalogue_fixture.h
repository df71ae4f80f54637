// A catalogue made by the builder on drives C: (its hard disk) and D: (its
// CD), the file manager, an application and its MDI frame as main window,
// and every alert recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/except.h"
#include "platform/kernel.h"
#include "platform/owl_app.h"
#include "platform/owl_mdi.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "storage/file.h"
#include "store/catalog.h"
#include "store/features.h"
#include "store/instpath.h"
#include "tests/support/drive_fixture.h"
#include "tests/support/test_support.h"
#include "tools/catbuild/catbuild.h"

namespace storetest {

inline uint32_t Get32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

class CatalogueFixture : public testsupport::DriveFixture {
protected:
    // Call from SetUp: builds the catalogue of the description and makes the
    // application and its 1000 x 740 frame.
    void SetUpCatalogue(const std::string& description, const char* appName = "cards") {
        DriveFixture::SetUp();
        cat_ = base_ + "/cat";
        ASSERT_EQ(catbuild::BuildCatalogue(description, cat_), "");
        Use("C=" + cat_ + "/c;D=" + cat_ + "/cd:cdrom");
        FileAutoInit().Init();
        ForgetInstallPathsForTest();
        alerts.clear();
        oldAlert_ = SetAlertHandler([](const char* text, int16_t) {
            alerts.push_back(text);
            return true;
        });
        app_ = std::make_unique<TApplication>(appName, GetProgramInstance(), nullptr, "", SW_SHOWNORMAL);
        frame_ = new TMDIFrame("Frame", nullptr);
        frame_->Attr.X = 0;
        frame_->Attr.Y = 0;
        frame_->Attr.W = 1000;
        frame_->Attr.H = 740;
        app_->MainWindow = app_->MakeWindow(frame_);
        ASSERT_NE(app_->MainWindow, nullptr);
        ShowWindow(frame_->HWindow, SW_SHOWNORMAL);
        ptest::RunUntilIdle();
    }
    void TearDown() override {
        ptest::ClearModalIdle();
        app_.reset();
        CloseCatalogue();
        SetAlertHandler(oldAlert_);
        ptest::UseRealClock();
        FileAutoInit().Fini();
        DriveFixture::TearDown();
    }
    // Changes bytes of card record n in the built card file.
    void PatchCard(int16_t n, size_t offset, const std::vector<uint8_t>& bytes) {
        const std::string path = Host("D:\\qvCards.dat");
        std::string file = testsupport::ReadFile(path);
        const uint32_t directory = Get32(file, 0);
        const uint32_t at = Get32(file, directory + 4 + 8 * uint32_t(n));
        for (size_t i = 0; i < bytes.size(); ++i) file[at + offset + i] = char(bytes[i]);
        testsupport::WriteFile(path, file);
    }
    void Open() {
        OpenCatalogue(zStr("D:"));
        ASSERT_NE(gpCatalogue, nullptr);
    }

    static inline std::vector<std::string> alerts;
    std::string cat_;
    std::unique_ptr<TApplication> app_;
    TMDIFrame* frame_ = nullptr;
    zAlertHandler oldAlert_ = nullptr;
};

}  // namespace storetest
