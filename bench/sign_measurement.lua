-- wrk script: every request signs another entry of the log, from the first
-- unsigned one on (the load tool signs the first 20,000), with a signature of
-- four strokes of 25 points as a finger draws them on a 600 x 200 field. Each
-- of wrk's threads signs its own block of 20,000 entries.
local threads = 0
function setup(thread)
  thread:set("first_id", 20001 + threads * 20000)
  threads = threads + 1
end

function init(args)
  next_id = first_id
end
local strokes = {}
for stroke = 0, 3 do
  local points = {}
  for i = 0, 24 do
    points[#points + 1] = string.format("[%.1f,%.1f]", 40 + stroke * 130 + i * 4.6, 100 + 60 * math.sin(i * 0.7 + stroke))
  end
  strokes[#strokes + 1] = "[" .. table.concat(points, ",") .. "]"
end
local drawing = "[" .. table.concat(strokes, ",") .. "]"

request = function()
  local body = '{"id":"' .. next_id .. '","name":"Mia Mustermann","certification":"CMAS 1234",' ..
               '"width":600,"height":200,"strokes":' .. drawing .. '}'
  next_id = next_id + 1
  return wrk.format("POST", nil, {["Content-Type"] = "application/json"}, body)
end
