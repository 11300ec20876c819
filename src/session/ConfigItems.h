#pragma once
// The items of the configuration blocks `CNF` (80 words) and `CNF2` (64 words) by name, and the bits
// of the bit-set items. A control that edits one item carries the item's name in its own
// (`SG_CNF_CUTOFF_RPM` edits kCnfCutoffRpm); the other names say what the item holds. A packed item
// says which half holds what. Sizes of the blocks: usb::kCnfWords and usb::kCnf2Words.

#include <cstdint>

// --- `CNF`
constexpr int kCnfGasPressureSensorScale = 0;
constexpr int kCnfGasTemperatureSensor = 1;    // 0 NTC 2K, 1 NTC 5K, 2 NTC 10K
constexpr int kCnfWaterTemperatureSensor = 2;  // 0 NTC 2K, 1 NTC 5K, 2 NTC 10K, 3 NTC 3K
constexpr int kCnfAddedTime = 3;               // µs
constexpr int kCnfCorrection = 4;              // 0.1 %
constexpr int kCnfInjectorPoweredDelay = 5;    // µs
constexpr int kCnfInjectorMinimumOn = 6;       // µs
constexpr int kCnfInjectorFullPower = 7;       // µs, read unsigned
constexpr int kCnfInjectorMaximumOn = 8;       // µs, read unsigned
constexpr int kCnfInjectorVoltagePercent = 9;  // % of applied voltage; item 10 is its complement
constexpr int kCnfInjectorVoltageComplement = 10;
constexpr int kCnfIgnitionSystem = 11;
constexpr int kCnfOverlapCyclesToGas = 12;     // 0-10
constexpr int kCnfOverlapCyclesToPetrol = 13;  // 0-10
constexpr int kCnfChangeOverMode = 14;
constexpr int kCnfChangeOverSpeed = 15;  // rpm
constexpr int kCnfChangeOverDelay = 16;  // s from start
constexpr int kCnfLambda1Type = 17;      // 1-6 lambda sensor, 7 rail pressure, 8 exhaust temperature
constexpr int kCnfLambda2Type = 18;
constexpr int kCnfOptions = 19;                   // bit set, below
constexpr int kCnfGasInjectorType = 20;           // 0 custom, 1-8 presets of items 5-10
constexpr int kCnfMinimumSpeed = 24;              // rpm; -1 no limit
constexpr int kCnfMaximumSpeed = 25;              // rpm; -1 no limit
constexpr int kCnfMapType = 26;                   // correction-map strategy 0-6
constexpr int kCnfMinimumGasPressure = 27;        // mbar; -1 not supervised
constexpr int kCnfMaximumGasPressure = 28;        // mbar; -1 not supervised
constexpr int kCnfMinimumGasTemperature = 29;     // °C; -1 not supervised
constexpr int kCnfMaximumGasTemperature = 30;     // °C; -1 not supervised
constexpr int kCnfMinimumEngineTemperature = 31;  // °C; -1 not supervised
constexpr int kCnfMaximumEngineTemperature = 32;  // °C; -1 not supervised
constexpr int kCnfTiempoElectroInyeccion = 35;    // ms from gas valve to gas injection
constexpr int kCnfGasSensorModel = 36;            // chooses items 0 and 1
constexpr int kCnfVEngineInjector1 = 37;  // µs added to injector k in item 36 + k (1-8); 0 not chosen
constexpr int kCnfVEngineInjectors = 8;
constexpr int kCnfInjectionLimitRpm = 45;  // µs limit at engine-speed points 0-11, items 45-56
constexpr int kCnfInjectionLimitRpmPoints = 12;
constexpr int kCnfDecelerationLimit = 57;  // µs limit on deceleration at points 0-3, items 57-60
constexpr int kCnfDecelerationLimitPoints = 4;
constexpr int kCnfEngineType = 61;              // 0 in line, 1 V engine
constexpr int kCnfTreposoInyeccionMinimo = 62;  // µs
constexpr int kCnfTminEntrePulsosRpm = 63;      // µs
constexpr int kCnfMapSensor = 64;               // 0 custom, 1-6 presets of items 65 and 66
constexpr int kCnfMapSensorIdle = 65;           // mbar
constexpr int kCnfMapSensorRange = 66;          // mbar
constexpr int kCnfCorrectionDelay = 67;         // 0-31
constexpr int kCnfTnaftaInyeccionMinimo = 68;   // µs
constexpr int kCnfCiclosEscalonamiento = 69;    // 0-15
constexpr int kCnfAccelerationCorrection = 70;  // 0.1 %; kCnf2CorreccionTransitorioPositivo in 0.01 %
constexpr int kCnfCorrDesaceleracion = 71;      // 0.1 %; kCnf2DecelerationCorrection in 0.01 %
constexpr int kCnfCutoffRpm = 72;
constexpr int kCnfCutoffIt = 73;
constexpr int kCnfCutoffDiv = 74;
constexpr int kCnfLevelThresholds01 = 75;        // level sensor: low byte reserve / 1/4, high byte 1/4 / 1/2
constexpr int kCnfLevelThresholds23 = 76;        // low byte 1/2 / 3/4, high byte 3/4 / full
constexpr int kCnfTempredCorrection = 77;        // low byte static correction, high byte its limit
constexpr int kCnfTempredCorrectionLimits = 78;  // low byte lower limit, high byte higher limit
constexpr int kCnfTempredCorrectionAcDes = 79;   // low byte deceleration, high byte acceleration

// Bits of kCnfOptions.
constexpr std::uint16_t kCnfOptionSecondUnit = 0x0001;  // a second ECU board is followed as unit 2
constexpr std::uint16_t kCnfOptionMapStrategy = 0x0200;
constexpr std::uint16_t kCnfOptionShowPetrolOutsideRange = 0x0800;
constexpr std::uint16_t kCnfOptionPetrolAddOnAtGasLimit = 0x2000;
constexpr std::uint16_t kCnfOptionPanelOffWhenEngineStops = 0x4000;
constexpr std::uint16_t kCnfOptionGreyWireEmulatesProbe = 0x8000;  // clear: it emulates the MAP sensor

// --- `CNF2`
constexpr int kCnf2CorreccionTransitorioPositivo = 0;  // 0.01 %
constexpr int kCnf2DecelerationCorrection = 1;         // 0.01 %
constexpr int kCnf2TransitionCorrectionSum = 2;        // |item 0| + |item 1|, 500-6000
constexpr int kCnf2TransitionCorrectionHalf = 3;
constexpr int kCnf2TempEscapeMaxima = 12;                  // °C
constexpr int kCnf2ReduccionEmuPresDieselPorcentaje = 13;  // 0.1 %
constexpr int kCnf2ReduccionEmuTps1 = 14;                  // 0.1 %, MAP emulation
constexpr int kCnf2ReduccionEmuTps = 15;                   // 0.1 %
constexpr int kCnf2PresionDieselEntradaMinima = 16;
constexpr int kCnf2PresionDieselEntradaMaxima = 17;
constexpr int kCnf2TinyeccionNaftaInicial = 18;
constexpr int kCnf2RelacionTinPde = 19;
constexpr int kCnf2SamplesToAnalize = 20;   // 0: the analyzer is off
constexpr int kCnf2CorrectionCellMax = 21;  // 0.1 %
constexpr int kCnf2CellsToAnalize = 22;
constexpr int kCnf2MaxGeneralCorrection = 23;        // 0.1 %
constexpr int kCnf2TiempoRetornoAGasEnRalenti = 24;  // 0: stay on petrol
constexpr int kCnf2DiametroPicos = 25;               // µm
constexpr int kCnf2AporteTinInicial = 26;            // µs
constexpr int kCnf2AporteTinMaximo = 27;             // µs
constexpr int kCnf2AporteRpmInicial = 36;            // rpm
constexpr int kCnf2ObdOptions = 37;                  // bit set, below
constexpr int kCnf2AporteRpmFinal = 38;              // rpm
constexpr int kCnf2EmulacionMap = 40;                // 0.1 %, negative
constexpr int kCnf2CorreccionEnCutoff = 41;          // 0.1 %
constexpr int kCnf2AnguloAvancePigVsPin = 42;
constexpr int kCnf2MapMin = 43;     // mbar; -1 no limit
constexpr int kCnf2Reference = 44;  // petrol-time reference source; 0 the cylinders' own times
constexpr int kCnf2VelocidadCambioSustitucion = 45;  // 1000 / the speed
constexpr int kCnf2ReduccionSustititucionAumentoCarga = 46;
constexpr int kCnf2TaporteNaftaMinimo = 47;  // µs
constexpr int kCnf2InyectoresYPulsos = 48;
constexpr int kCnf2RelacionTinTps = 49;
constexpr int kCnf2EmuMapRange = 50;           // low byte from, high byte till
constexpr int kCnf2EmuTpsRange = 51;           // low byte from, high byte till
constexpr int kCnf2CompensacionEmuPrail = 52;  // low byte compensation, high byte emulation type
constexpr int kCnf2CompensacionEmuMap = 53;    // low byte compensation, high byte emulation type
constexpr int kCnf2CompensacionEmuTps = 54;    // low byte compensation, high byte emulation type
constexpr int kCnf2EmuPrailRange = 55;         // low byte from, high byte till
constexpr int kCnf2ReduccionSustititucionAumentoTps = 56;
constexpr int kCnf2ReduccionSustitucionCutoffTps = 57;  // low byte position, high byte reduction
constexpr int kCnf2PosicionTpsMinMax = 58;              // low byte minimum, high byte maximum
constexpr int kCnf2PrailMaxInMapMin = 59;
constexpr int kCnf2QmaxPulsosPorCicloASutituir = 60;

// Bits of kCnf2ObdOptions.
constexpr std::uint16_t kCnf2ObdClearDtcsAutomatically = 0x0001;
constexpr std::uint16_t kCnf2ObdDisableIso = 0x0002;
constexpr std::uint16_t kCnf2ObdDisableCan = 0x0004;
constexpr std::uint16_t kCnf2ObdUseShortTermFuelCorrection = 0x0008;
constexpr std::uint16_t kCnf2ObdUseLongTermFuelCorrection = 0x0040;
constexpr std::uint16_t kCnf2ClosedLoopChangeOver = 0x0080;
constexpr std::uint16_t kCnf2ObdClearDtcsOnIgnition = 0x0200;
constexpr std::uint16_t kCnf2ObdClearDtcsOnMotorOff = 0x0400;
constexpr std::uint16_t kCnf2ObdDelayConnection = 0x0800;
