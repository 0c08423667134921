/* QuickTime 7's client library of the 32-bit platform layer, "QTMLClient.dll": the calls newer than
   the glue table. It holds no code of its own; its .def forwards each entry to QuickTime's. */
int kvQTMLClientHasNoCode;
