import { useState, type FormEvent } from 'react';
import { ExternalIcon } from '../components/icons';
import { steamKeyPage } from '../data/library/games';
import { errorText } from '../platform/ipc';
import { useSaveApiKey } from '../data/account/queries';
import { text, textFor } from '../texts/page';
import { openExternal } from '../data/settings/shell';

/** The first gate: the Steam Web API key form. */
export function WelcomeScreen() {
  const [key, setKey] = useState('');
  const [error, setError] = useState<string | null>(null);
  const save = useSaveApiKey();
  const busy = save.isPending;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (busy || key.trim() === '') return;
    setError(null);
    save.mutate(key, {
      onSuccess: (result) => {
        if (!result.valid) setError(textFor.apiKeyError(result.error));
      },
      onError: (failure) => setError(`${text.unexpectedErrorPrefix}${errorText(failure)}`),
    });
  };

  return (
    <div className="canvas gate">
      <form className="card" onSubmit={submit}>
        <h1>{text.welcomeHeading}</h1>
        <p className="muted">{text.welcomeBody}</p>
        <button type="button" className="link-button" onClick={() => void openExternal(steamKeyPage()).catch(() => {})}>
          {text.getKeyPrefix}
          {steamKeyPage().replace(/^https?:\/\//, '')}
          <ExternalIcon />
        </button>
        <input
          className="input"
          type="password"
          autoComplete="off"
          spellCheck={false}
          placeholder={text.keyPlaceholder}
          aria-label={text.keyPlaceholder}
          value={key}
          onChange={(e) => setKey(e.target.value)}
        />
        {error !== null && (
          <p className="error-line" role="alert">
            {error}
          </p>
        )}
        <button type="submit" className="btn-primary" disabled={busy || key.trim() === ''}>
          {busy ? text.validating : text.validateSave}
        </button>
      </form>
    </div>
  );
}
