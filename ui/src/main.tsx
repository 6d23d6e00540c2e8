import './fonts.css';
import { QueryClientProvider } from '@tanstack/react-query';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { PageBoundary } from './gates/PageFailed';
import { Root } from './gates/Root';
import { fetchGateQueries } from './gates/startGates';
import { connectProgramBridge } from './platform/ipc';
import { createQueryClient } from './data/client';
import { text } from './texts/page';
import './index.css';

const rootElement = document.getElementById('root');
if (!rootElement) {
  throw new Error(text.rootMissing);
}
// How long the first render waits for the gate's answers; the program gives them in a few milliseconds.
const GATE_WAIT_MS = 300;

connectProgramBridge();
const client = createQueryClient();
void fetchGateQueries(client, GATE_WAIT_MS).then(() =>
  createRoot(rootElement).render(
    <StrictMode>
      <PageBoundary>
        <QueryClientProvider client={client}>
          <Root />
        </QueryClientProvider>
      </PageBoundary>
    </StrictMode>,
  ),
);
