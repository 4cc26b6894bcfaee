-- wrk script: every request creates one entry of the blender's log.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"timestamp":1714566896,"oxygen":32,"helium":0,"temperature":21.5,"pressure":1013,' ..
           '"tankPressure":232,"mod":33,"blender":"Mia Mustermann","customer":"Tauchschule Nord"}'
