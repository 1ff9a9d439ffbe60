-- DumpTable(t): the entries of t, nested tables indented, handed to DebugOut as one text.
-- Tables nested deeper than indent 10 are cut short with "...", so cycles end.

function _Internal_DumpEntry(key, value, indent)
    local pad = string.rep(" ", indent)
    _accumulated_table_data = _accumulated_table_data .. pad .. tostring(key) .. " -> "
    if type(value) == "table" then
        _accumulated_table_data = _accumulated_table_data .. "{\n"
        _Internal_DumpTable(value, indent + 2)
        _accumulated_table_data = _accumulated_table_data .. pad .. "}\n"
    else
        _accumulated_table_data = _accumulated_table_data .. tostring(value) .. "\n"
    end
end

function _Internal_DumpTable(t, indent)
    if indent > 10 then
        _accumulated_table_data = _accumulated_table_data .. string.rep(" ", indent) .. "...\n"
        return
    end
    table.foreach(t, function(key, value) _Internal_DumpEntry(key, value, indent) end)
end

function DumpTable(t)
    _accumulated_table_data = "Dump Table: \n"
    _Internal_DumpTable(t, 2)
    DebugOut(_accumulated_table_data)
    _accumulated_table_data = ""
end
