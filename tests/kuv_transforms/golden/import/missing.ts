import { launch } from 'kotlinx.coroutines';
const job = launch(() => 1);
