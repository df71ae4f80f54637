// The class library: application, windows, response tables, MDI, dialogs,
// controls, the scroller and the input dialog.
#pragma once

#include "platform/owl_app.h"
#include "platform/owl_controls.h"
#include "platform/owl_dialog.h"
#include "platform/owl_inputdlg.h"
#include "platform/owl_mdi.h"
#include "platform/owl_response.h"
#include "platform/owl_scroller.h"
#include "platform/owl_window.h"
