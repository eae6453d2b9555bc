import { async as go } from 'kotlinx.coroutines';
import * as io from 'io.brenlo.kuv';
go(() => 1);
