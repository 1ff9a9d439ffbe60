-- Stand-in for the window language: only what building windows from tables needs.
gMessageQueue = {}
gCommandQueue = {}
gCurrentDefaultStyle = {}

function Creating( type, table )
end

function DoDialogCommand( i, cmd )
    cmd()
end

function MakeDialog( list )
    if type( list.name ) == "string" and list.name ~= "" then
        SetWindowName( list.name )
    end
    table.foreachi( list, DoDialogCommand )
    if list.typename then
        PostCreate( list, list.typename )
    end
end

function DoWindow( window )
    GenericCreate( window )
    MakeDialog( window )
    PopWindow()
end
