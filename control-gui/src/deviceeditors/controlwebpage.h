#pragma once

#include "devicewebpage.h"

// The page of the generic device editor's web view.
class ControlWebPage : public DeviceWebPage
{
    Q_OBJECT
public:
    using DeviceWebPage::DeviceWebPage;
};
