// The page host of tests that show a page on its own: the current test session, and no window.
#pragma once

#include "pages/PageBase.h"
#include "support/TestSession.h"

namespace kel::uitest {

class TestPageHost : public PageHost {
  public:
    void DeviceCommand(int type, int slot) override { test::CurrentSession().protocol.DeviceCommand(type, slot); }
    void ClampMasterVolume(int) override {}
    void RefreshVolumeStrips() override {}
    void UpdateStatus(bool) override {}
    Session& GetSession() override { return test::CurrentSession(); }
};

inline TestPageHost& TestHost() {
    static TestPageHost host;
    return host;
}

} // namespace kel::uitest
