-- wrk script: the register's search for "koch" (1,000 of 10,000 cylinders),
-- each request spelt in another case. The search ignores the case of ASCII
-- letters, so every answer is the same page; but the program keeps only its
-- last four answers, so each of these sixteen spellings in turn is answered
-- afresh, as a search is while it is typed.
local spellings = {}
for i = 0, 15 do
  local spelling = ""
  for j = 1, 4 do
    local letter = string.sub("koch", j, j)
    if math.floor(i / 2 ^ (j - 1)) % 2 == 1 then letter = string.upper(letter) end
    spelling = spelling .. letter
  end
  spellings[#spellings + 1] = spelling
end
local turn = 0

request = function()
  turn = turn % #spellings + 1
  return wrk.format("GET", "/api/cylinders?limit=20&q=" .. spellings[turn])
end
