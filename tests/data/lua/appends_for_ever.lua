-- A script that never stops growing: AppendForEver(list) appends a fresh string of about a
-- kilobyte to the table it is given, over and over, until the state's memory runs out.
function AppendForEver(list)
    local n = 0
    while true do
        n = n + 1
        list[#list + 1] = string.rep("x", 1000) .. n
    end
end
