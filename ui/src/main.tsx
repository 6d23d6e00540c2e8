import './fonts.css';
import { QueryClientProvider } from '@tanstack/react-query';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { Root } from './gates/Root';
import { connectProgramBridge } from './platform/ipc';
import { createQueryClient } from './data/client';
import { text } from './texts/page';
import './index.css';

const rootElement = document.getElementById('root');
if (!rootElement) {
  throw new Error(text.rootMissing);
}
connectProgramBridge();
const client = createQueryClient();
createRoot(rootElement).render(
  <StrictMode>
    <QueryClientProvider client={client}>
      <Root />
    </QueryClientProvider>
  </StrictMode>,
);
