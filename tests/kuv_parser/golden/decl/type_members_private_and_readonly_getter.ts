interface I { #x: T; readonly get y(): U }
