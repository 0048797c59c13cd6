#pragma once
// The attribute table of each page and popup, one a page since node ids repeat between pages.
// Each span ends with the table's end row (node id 0).

#include <span>

#include "frontend/model/page_node.h"

using AttributeTable = std::span<const ATTRIBUTE_SET_ENTRY>;

AttributeTable FrontPageAttributes();
AttributeTable BootPageAttributes();
AttributeTable MainPageAttributes();
// Advanced Mode's frame: top bar, tabs, help, monitor panel, footer.
AttributeTable AdvancedModeAttributes();
// A form page and the rows built from the engine's controls.
AttributeTable FormPageAttributes();
AttributeTable BootMenuPopupAttributes();
AttributeTable FaqPanelAttributes();
AttributeTable EasyModeFaqPanelAttributes();
AttributeTable LanguagePopupAttributes();
// The dialogs.
AttributeTable MessageDialogAttributes();
AttributeTable PopupListDialogAttributes();
AttributeTable ProgressDialogAttributes();
AttributeTable EditBoxDialogAttributes();
AttributeTable PasswordDialogAttributes();
AttributeTable ReviewDialogAttributes();
AttributeTable LastModifiedDialogAttributes();
