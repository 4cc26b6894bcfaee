/*
 * Converts the settings between the JSON the page exchanges, the AppSettings struct and the stored
 * record. A save runs through decodeAppSettings and toStored, a read through fromStored and
 * to_json. The JSON keys are spelled out once for writing and once for reading, so a renamed key
 * has to change in both lists.
 */
#include "web/settings/model.hpp"

#include "web/request/json_body.hpp"

namespace tankwright::web::settings {

void to_json(response::JsonWriter& w, const AppSettings& v) {
  w.begin_object();
  w.key("language").value(v.Language);
  w.key("serialPort").value(v.SerialPort);
  w.key("printer").value(v.Printer);
  w.key("printerFooter").value(v.PrinterFooter);
  w.key("labelWidth").value(v.LabelWidth);
  w.key("labelHeight").value(v.LabelHeight);
  w.key("labelOrientation").value(v.LabelOrientation);
  w.key("defaultBlender").value(v.DefaultBlender);
  w.key("defaultPO2").value(v.DefaultPO2);
  w.end_object();
}

// Each key is paired with the address of the field it fills, so v is written in place. A
// labelWidth that is still at its default 0 afterwards is turned down by the handler's checks.
bool decodeAppSettings(std::string_view body, AppSettings& v) {
  return request::DecodeJSON(body, {
                                       {"language", &v.Language},
                                       {"serialPort", &v.SerialPort},
                                       {"printer", &v.Printer},
                                       {"printerFooter", &v.PrinterFooter},
                                       {"labelWidth", &v.LabelWidth},
                                       {"labelHeight", &v.LabelHeight},
                                       {"labelOrientation", &v.LabelOrientation},
                                       {"defaultBlender", &v.DefaultBlender},
                                       {"defaultPO2", &v.DefaultPO2},
                                   });
}

// Designated initializers must follow the order in which AppSettings declares its fields, so
// reordering the struct means reordering this list.
AppSettings fromStored(const storage::Settings& s) {
  return AppSettings{
      .Language = s.Language,
      .SerialPort = s.SerialPort,
      .Printer = s.Printer,
      .PrinterFooter = s.PrinterFooter,
      .LabelWidth = s.LabelWidth,
      .LabelHeight = s.LabelHeight,
      .LabelOrientation = {},
      .DefaultBlender = s.DefaultBlender,
      .DefaultPO2 = 0,
  };
}

// Builds a whole record, not a change to the stored one: an empty Printer is passed on as empty,
// not filled in from the earlier settings.
storage::Settings toStored(const AppSettings& v) {
  return storage::Settings{
      .Language = v.Language,
      .SerialPort = v.SerialPort,
      .Printer = v.Printer,
      .PrinterFooter = v.PrinterFooter,
      .LabelWidth = v.LabelWidth,
      .LabelHeight = v.LabelHeight,
      .DefaultBlender = v.DefaultBlender,
  };
}

// With no ports and one printer P this gives {"serialPorts":[],"printers":["P"]}.
void to_json(response::JsonWriter& w, const ResponseSettingValues& v) {
  w.begin_object().key("serialPorts").begin_array();
  for (const auto& port : v.SerialPorts) w.value(port);
  w.end_array().key("printers").begin_array();
  for (const auto& printer : v.Printers) w.value(printer);
  w.end_array().end_object();
}

}  // namespace tankwright::web::settings
