// Resource numbers of brovexcfg, shared by brovexcfg.rc and the C++ code.
// The numbers are fixed: menus, toolbars and views refer to them by value.
#ifndef BROVEX_RESOURCE_IDS_H
#define BROVEX_RESOURCE_IDS_H

#define IDI_APP_ICON 102

// The About view's picture, 395 x 60.
#define IDB_ABOUT_PICTURE 111

// 16 x 16 images, 24-bit, magenta (255, 0, 255) where transparent.
// The configuration tree's icon slots 1, 2, 3 are 114, 115, 113: project,
// network, gateway.
#define IDB_TREE_GATEWAY 113
#define IDB_TREE_PROJECT 114
#define IDB_TREE_NETWORK 115
// The address mapping view names 124 as its toolbar picture.
#define IDB_MAPPING_VIEW 124
// The options view names 146 as its toolbar picture.
#define IDB_OPTIONS_VIEW 146

#define IDB_TOOLBAR_UNDO 901
#define IDB_TOOLBAR_REDO 902
#define IDB_TOOLBAR_NEW 903
#define IDB_TOOLBAR_OPEN 904
#define IDB_TOOLBAR_SAVE 905
#define IDB_TOOLBAR_SAVE_AS 906
#define IDB_TOOLBAR_TOOL 907
#define IDB_TOOLBAR_EXIT 908
#define IDB_TOOLBAR_SELECT_CONNECTION 909
#define IDB_TOOLBAR_CONNECT 910
#define IDB_TOOLBAR_DISCONNECT 911
#define IDB_TOOLBAR_DOWNLOAD 912
#define IDB_TOOLBAR_UPLOAD 913
#define IDB_TOOLBAR_MAPPING 914
#define IDB_TOOLBAR_INFO 915
#define IDB_TOOLBAR_ABOUT 916
#define IDB_TOOLBAR_HELP 917
#define IDB_TOOLBAR_SUMMARY 918

// The HTML summary's logo (a GIF), a resource of the named type "DATA".
#define IDR_LOGO_GIF 301

#ifndef RC_INVOKED
#define BROVEX_RT_DATA L"DATA"
#endif

#endif
